// The memory block of a file drop (WM_DROPFILES) as the shell builds it: a DROPFILES header, then
// each path with its terminator, then one more terminator. Unit is wchar_t for a wide drop (fWide
// set, as the shell's drops are) or char for an 8-bit one. Whoever handles the drop owns the
// block and releases it with DragFinish. Null when no memory could be had.
#ifndef KVALE_STANDIN_HOST_DROP_BLOCK_H
#define KVALE_STANDIN_HOST_DROP_BLOCK_H

#include <windows.h>
#include <shlobj.h>
#include <string.h>

#include <string>
#include <vector>

template <typename Unit>
HGLOBAL dropBlock(const std::vector<std::basic_string<Unit>>& paths) {
  size_t listUnits = paths.empty() ? 2 : 1;
  for (const std::basic_string<Unit>& path : paths) listUnits += path.size() + 1;
  HGLOBAL memory =
      GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + listUnits * sizeof(Unit));
  if (memory == NULL) return NULL;
  DROPFILES* header = (DROPFILES*)GlobalLock(memory);
  header->pFiles = sizeof(DROPFILES);
  // Where in the window's client area the files were let go; the module does not read it.
  header->pt.x = 40;
  header->pt.y = 30;
  header->fNC = FALSE;
  header->fWide = sizeof(Unit) != 1;
  Unit* list = (Unit*)(header + 1);
  for (const std::basic_string<Unit>& path : paths) {
    memcpy(list, path.c_str(), (path.size() + 1) * sizeof(Unit));
    list += path.size() + 1;
  }
  *list = 0;  // an empty list's second terminator is the zeroed unit after it
  GlobalUnlock(memory);
  return memory;
}

#endif
