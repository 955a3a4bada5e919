/*
 * Lists folders and makes pictures on one background thread. requestWallpaper fills a monitor's
 * slot and signals wake; wallpaperMain takes the request, does the work, puts the result in the
 * slot and posts WallpaperReadyMessage, after which takeWallpaperResult can fetch it. A request
 * carries a generation number, and a different number in the slot cancels the work in flight and
 * drops its result. Stopping takes two calls in order, askWallpaperWorkerToStop and then
 * waitForWallpaperWorker.
 */
#include "wallpaper/wallpaper_worker.h"

#include <objbase.h>
#include <stdlib.h>
#include <wincodec.h>

#include "module/module_thread.h"

namespace {

enum { StopPollMs = 20 };

// Holds one request and one result for a monitor. A new request overwrites one not yet begun, so
// requests do not queue up.
struct MonitorSlot {
  LONG wanted;      // the newest request's number; the work in flight is cancelled when it moves
  BOOL waiting;     // `request` not begun yet
  WallpaperRequest request;
  BOOL done;        // `result` is that of request number `doneGeneration`
  LONG doneGeneration;
  WallpaperResult result;
};

// Shared by the thread and the start that made it; whichever lets go last frees it.
struct WallpaperWorker {
  CRITICAL_SECTION lock;
  HANDLE wake;
  ModuleThread thread;
  HWND window;  // null once stopping: nothing is posted then
  volatile LONG stopping;
  volatile LONG holders;
  MonitorSlot slots[MaxNumberedMonitors + 1];
};

// Read and set without a lock by the calling side, so requests, takes and the stop belong on one
// thread. The worker thread uses its own parameter instead.
WallpaperWorker* TheWorker;
WallpaperWorker* StoppingWorker;  // asked to stop, until the stop's wait for it

struct InFlight {
  WallpaperWorker* worker;
  int number;
  LONG generation;
};

void copyReason(char* to, const char* from) {
  int n = 0;
  while (from[n] && n + 1 < WallpaperReasonSize) {
    to[n] = from[n];
    ++n;
  }
  to[n] = 0;
}

// Frees the two things a result owns and nulls them, so calling it again on the same result does
// nothing.
void forgetResult(WallpaperResult* result) {
  if (result->picture != NULL) DeleteObject(result->picture);
  free(result->names);
  result->picture = NULL;
  result->names = NULL;
  result->count = 0;
}

void letGo(WallpaperWorker* worker) {
  // The decrement returns the new count, so one holder alone sees 0 and frees, when nobody else
  // can still be using the lock or the slots.
  if (InterlockedDecrement(&worker->holders) != 0) return;
  for (MonitorSlot& slot : worker->slots) forgetResult(&slot.result);
  DeleteCriticalSection(&worker->lock);
  CloseHandle(worker->wake);
  free(worker);
}

int cancelled(void* context) {
  InFlight* job = (InFlight*)context;
  return job->worker->stopping || job->worker->slots[job->number].wanted != job->generation;
}

// Takes the next waiting request under the lock; 0 when there is none.
int takeRequest(WallpaperWorker* worker, WallpaperRequest* request, LONG* generation) {
  int found = 0;
  EnterCriticalSection(&worker->lock);
  // The lowest-numbered waiting monitor goes first. Its request is copied out, so the slot can be
  // refilled while the work runs.
  for (int number = 1; number <= MaxNumberedMonitors && !found; ++number) {
    MonitorSlot& slot = worker->slots[number];
    if (!slot.waiting) continue;
    *request = slot.request;
    *generation = slot.wanted;
    slot.waiting = FALSE;
    found = number;
  }
  LeaveCriticalSection(&worker->lock);
  return found;
}

// Hands the result over to the slot (or drops it when the request was replaced, or at a stop).
void deliver(WallpaperWorker* worker, int number, LONG generation, WallpaperResult* result) {
  EnterCriticalSection(&worker->lock);
  MonitorSlot& slot = worker->slots[number];
  // Tested again under the lock, because the request may have been replaced after the work last
  // asked cancelled.
  if (worker->stopping || worker->window == NULL || slot.wanted != generation) {
    LeaveCriticalSection(&worker->lock);
    forgetResult(result);
    return;
  }
  forgetResult(&slot.result);  // an older result never taken
  slot.done = TRUE;
  slot.doneGeneration = generation;
  // Ownership of the picture and names passes to the slot with this copy, so the caller must not
  // free them afterwards.
  slot.result = *result;
  // Posted while the lock is held: the stop clears window under the same lock, so nothing is
  // posted once askWallpaperWorkerToStop has returned.
  PostMessageA(worker->window, WallpaperReadyMessage, (WPARAM)number, (LPARAM)generation);
  LeaveCriticalSection(&worker->lock);
}

// Whether the path is a folder, and its images then. The disk may be slow or gone: this is why
// it is looked at here and not on the host's thread.
void readSource(const WallpaperRequest* request, InFlight* job, WallpaperResult* result) {
  DWORD attributes = GetFileAttributesW(request->path);
  // A path that cannot be looked up leaves folder at 0, just as a plain file does.
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
  result->folder = TRUE;
  result->names = listWallpaperFolder(request->path, &result->count, cancelled, job);
}

DWORD WINAPI wallpaperMain(LPVOID param) {
  WallpaperWorker* worker = (WallpaperWorker*)param;
  HRESULT com = CoInitializeEx(NULL, COINIT_MULTITHREADED);
  IWICImagingFactory* factory = NULL;
  HRESULT made = SUCCEEDED(com) ? CoCreateInstance(CLSID_WICImagingFactory, NULL,
                                                   CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                                   (void**)&factory)
                                : com;
  WallpaperRequest* request = (WallpaperRequest*)malloc(sizeof(WallpaperRequest));
  while (!worker->stopping) {
    LONG generation = 0;
    int number = request != NULL ? takeRequest(worker, request, &generation) : 0;
    if (number == 0) {
      if (request == NULL) break;
      // The event resets itself and stays signalled until waited on, so a request made just after
      // an empty takeRequest still wakes the thread. Several requests may give one wake, which is
      // why the loop empties the slots before waiting again.
      WaitForSingleObject(worker->wake, INFINITE);
      continue;
    }
    WallpaperResult result;
    ZeroMemory(&result, sizeof result);
    InFlight job = {worker, number, generation};
    // Tested before the factory, since listing a folder works without the imaging component.
    if (request->work == WallpaperReadSource) {
      readSource(request, &job, &result);
    } else if (factory == NULL) {
      copyReason(result.reason, "the system's imaging component is not available");
      (void)made;
    } else {
      result.picture = makeWallpaperPicture(factory, request, cancelled, &job, result.reason);
    }
    deliver(worker, number, generation, &result);
  }
  free(request);
  // COM objects have to be released before CoUninitialize.
  if (factory != NULL) factory->Release();
  if (SUCCEEDED(com)) CoUninitialize();
  // Read before letGo, which may free the worker.
  HMODULE self = worker->thread.self;
  letGo(worker);
  endModuleThread(self);
  return 0;
}

WallpaperWorker* startWorker(HWND window) {
  WallpaperWorker* worker = (WallpaperWorker*)calloc(1, sizeof(WallpaperWorker));
  if (worker == NULL) return NULL;
  worker->wake = CreateEventW(NULL, FALSE, FALSE, NULL);
  if (worker->wake == NULL) {
    free(worker);
    return NULL;
  }
  InitializeCriticalSection(&worker->lock);
  worker->window = window;
  // One share for the thread and one for the starter, set before the thread starts because it may
  // let go at once.
  worker->holders = 2;
  if (!startModuleThread(&worker->thread, wallpaperMain, worker)) {
    // No thread took its share, so this single letGo frees the worker.
    worker->holders = 1;
    letGo(worker);
    return NULL;
  }
  return worker;
}

}  // namespace

BOOL requestWallpaper(HWND window, int number, LONG generation, const WallpaperRequest* request) {
  if (number < 1 || number > MaxNumberedMonitors) return FALSE;
  // The first request starts the thread, and its window gets the messages; the window of later
  // requests is not used while this worker lives.
  if (TheWorker == NULL) TheWorker = startWorker(window);
  if (TheWorker == NULL) return FALSE;
  EnterCriticalSection(&TheWorker->lock);
  MonitorSlot& slot = TheWorker->slots[number];
  // A changed number makes cancelled answer yes for work in flight on this monitor.
  slot.wanted = generation;
  slot.request = *request;
  slot.waiting = TRUE;
  LeaveCriticalSection(&TheWorker->lock);
  SetEvent(TheWorker->wake);
  return TRUE;
}

BOOL takeWallpaperResult(int number, LONG generation, WallpaperResult* result) {
  ZeroMemory(result, sizeof *result);
  if (TheWorker == NULL || number < 1 || number > MaxNumberedMonitors) return FALSE;
  EnterCriticalSection(&TheWorker->lock);
  MonitorSlot& slot = TheWorker->slots[number];
  // A message about a replaced result may still be queued; its number no longer matches, and the
  // caller gets FALSE with an empty result.
  BOOL taken = slot.done && slot.doneGeneration == generation;
  if (taken) {
    *result = slot.result;
    // The picture and names now belong to the caller, so the slot forgets them without freeing.
    ZeroMemory(&slot.result, sizeof slot.result);
    slot.done = FALSE;
  }
  LeaveCriticalSection(&TheWorker->lock);
  return taken;
}

void askWallpaperWorkerToStop() {
  WallpaperWorker* worker = TheWorker;
  if (worker == NULL) return;
  TheWorker = NULL;
  StoppingWorker = worker;
  EnterCriticalSection(&worker->lock);
  worker->window = NULL;
  InterlockedExchange(&worker->stopping, 1);
  LeaveCriticalSection(&worker->lock);
  // An idle thread waits without a timeout and would not notice stopping; a busy one sees it
  // through cancelled.
  SetEvent(worker->wake);
}

void waitForWallpaperWorker(DWORD deadline) {
  WallpaperWorker* worker = StoppingWorker;
  if (worker == NULL) return;
  StoppingWorker = NULL;
  waitModuleThread(&worker->thread, deadline, StopPollMs, NULL);
  // Gives up the starter's share even if the thread is still running, which then frees the worker
  // itself. The wait above uses worker->thread and so must come first.
  letGo(worker);
}
