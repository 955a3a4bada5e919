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

BOOL waitModuleThread(ModuleThread* thread, DWORD boundMs, DWORD pollMs,
                      void (*eachRound)(DWORD threadId)) {
  BOOL ended = FALSE;
  DWORD began = GetTickCount();
  for (;;) {
    if (eachRound != NULL) eachRound(thread->threadId);
    DWORD waited = GetTickCount() - began;
    if (waited >= boundMs) break;
    DWORD got = MsgWaitForMultipleObjects(1, &thread->thread, FALSE, pollMs, QS_SENDMESSAGE);
    if (got == WAIT_OBJECT_0) {
      ended = TRUE;
      break;
    }
    if (got == WAIT_OBJECT_0 + 1) {
      MSG msg;
      PeekMessageW(&msg, NULL, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
  }
  CloseHandle(thread->thread);
  thread->thread = NULL;
  return ended;
}
