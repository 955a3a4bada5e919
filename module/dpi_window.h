// kValeDpiAware at the start: the hidden window, created in the host's awareness, is replaced by
// one created per-monitor aware, before the host is told of the window.
#ifndef KVALE_MODULE_DPI_WINDOW_H
#define KVALE_MODULE_DPI_WINDOW_H

// Reads the key (after every other key) and, when it is on and the platform has a per-monitor
// aware context, replaces DesktopWindow. A replacement the platform refuses keeps the first
// window: once a window exists the start succeeds.
void readDpiAwareSetting();

#endif
