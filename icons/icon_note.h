// The icons' notes in the debug output ("kvale: icons: ..."): why something is not shown.
#ifndef KVALE_ICONS_ICON_NOTE_H
#define KVALE_ICONS_ICON_NOTE_H

#include <windows.h>

void noteIcons(const char* a, const char* b = "", const char* c = "");
// A wide text in the middle, as UTF-8.
void noteIconsWide(const char* before, const WCHAR* text, const char* after);

#endif
