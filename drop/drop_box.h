// The drop's message boxes. On the host's thread a box waits for the user. On the worker's
// thread it must not hold up the stop (module/thread_boxes.h): no box comes up once the stop has
// come, and a box already up is answered by the worker's own thread, No when it asks, else OK.
#ifndef KVALE_DROP_DROP_BOX_H
#define KVALE_DROP_DROP_BOX_H

#include <windows.h>

// MessageBoxA or MessageBoxW without an owner, as the drop shows its boxes; on a worker's
// thread once the stop has come, the answer the stop gives (IDNO or IDOK) without a box.
int dropBoxA(const char* text, const char* caption, UINT type);
int dropBoxW(const WCHAR* text, const WCHAR* caption, UINT type);

#endif
