#include "module/module_thread.h"

BOOL startModuleThread(ModuleThread* thread, LPTHREAD_START_ROUTINE main, void* param) {
  thread->thread = NULL;
  thread->threadId = 0;
  // Taken before the thread exists, so that a stop and unload right after cannot come first.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, (LPCWSTR)(void*)main,
                          &thread->self)) {
    thread->self = NULL;
    return FALSE;
  }
  thread->thread = CreateThread(NULL, 0, main, param, 0, &thread->threadId);
  if (thread->thread == NULL) {
    FreeLibrary(thread->self);
    thread->self = NULL;
    return FALSE;
  }
  return TRUE;
}

void endModuleThread(HMODULE self) {
  // The reference goes with the thread: nothing of the module runs after this call.
  FreeLibraryAndExitThread(self, 0);
}

DWORD moduleStopDeadline() { return GetTickCount() + ModuleThreadsStopMs; }

BOOL waitModuleThread(ModuleThread* thread, DWORD deadline, DWORD pollMs,
                      void (*eachRound)(DWORD threadId)) {
  BOOL ended = FALSE;
  for (;;) {
    if (eachRound != NULL) eachRound(thread->threadId);
    // Counted as a signed difference, so that the tick count's wrap changes nothing. A thread
    // asked late in the stop is still looked at once, without waiting.
    LONG left = (LONG)(deadline - GetTickCount());
    DWORD wait = left <= 0 ? 0 : (DWORD)left < pollMs ? (DWORD)left : pollMs;
    DWORD got = MsgWaitForMultipleObjects(1, &thread->thread, FALSE, wait, QS_SENDMESSAGE);
    if (got == WAIT_OBJECT_0) {
      ended = TRUE;
      break;
    }
    if (got == WAIT_OBJECT_0 + 1) {
      MSG msg;
      PeekMessageW(&msg, NULL, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    if (left <= 0) break;
  }
  CloseHandle(thread->thread);
  thread->thread = NULL;
  return ended;
}
