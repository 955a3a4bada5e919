// --dpi-aware: the host declares itself per-monitor DPI aware (v2, else v1) for its whole
// process, as a DPI-aware host of this shell family would, before it makes any window.
#ifndef KVALE_STANDIN_HOST_HOST_DPI_H
#define KVALE_STANDIN_HOST_HOST_DPI_H

// For the whole process where the platform lets it, else for the calling thread: gives what it
// declared ("process, v2", ..., "thread, v1"), or null where the platform has no per-monitor
// awareness (before Windows 10 1607).
const char* declarePerMonitorAware();

#endif
