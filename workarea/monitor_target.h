// The monitor a work-area bang names: "@N values" acts on monitor N, a text without "@" on the
// primary. Free of platform headers.
#ifndef KVALE_WORKAREA_MONITOR_TARGET_H
#define KVALE_WORKAREA_MONITOR_TARGET_H

enum { MonitorTargetNone = -1, MonitorTargetPrimaryAsBefore = 0 };

// Reads the first value of `text` (null: none). Not starting with '@': MonitorTargetPrimaryAsBefore
// and *rest is the text unchanged. "@1" to "@9" alone as the first value: that number, and *rest
// is the text after it. Any other first value starting with '@': MonitorTargetNone.
int readMonitorTarget(const char* text, const char** rest);

#endif
