// The icons' thread: lists the folders shown, makes every item's picture, then watches the
// folders and follows what any program creates, renames and deletes there. It tells the desktop
// window by posting IconsChangedMessage, at most one waiting at a time.
#ifndef KVALE_ICONS_ICON_WORKER_H
#define KVALE_ICONS_ICON_WORKER_H

#include <windows.h>

#include "icons/icon_store.h"

enum {
  IconsChangedMessage = WM_APP + 0x4943,
  IconsTipMessage = WM_APP + 0x4944,  // the info tip asked for is ready (takeIconTip)
  IconTipUnits = 1024
};

// Starts the thread over `store` (it takes a holder's share). False when it cannot start.
BOOL startIconWorker(IconStore* store, HWND window, const char* desktopFolder);
// The host's thread took the message: the next change posts again.
void iconChangesTaken();
// Hands the thread the user's request (it frees it); a request not begun yet is dropped.
struct IconAction;
void requestIconAction(IconAction* action);
// The store's picture sizes changed (setIconPictureSizes): the thread makes the new ones.
void iconSizesChanged();
// The shell's info tip of one item, asked on the thread; a request not begun yet gives way to
// the newer one. IconsTipMessage is posted when it is answered (empty when the shell has none).
void requestIconTip(int slot, DWORD id, int folder, const WCHAR* fileName);
// The answer: false when none is waiting. `text` holds IconTipUnits.
BOOL takeIconTip(int* slot, DWORD* id, WCHAR* text);
// F5: every folder read again.
void rereadIconFolders();
// The stop, in two halves (module/module_thread.h): the first asks the thread to end (nothing is
// posted after it returns) and cancels the shell's menu open on it, the second waits for the
// thread until the stop's deadline.
void askIconWorkerToStop();
void waitForIconWorker(DWORD deadline);

#endif
