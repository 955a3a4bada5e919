#include "drop/drop_worker.h"

#include <stdlib.h>

#include "drop/drop_item.h"
#include "module/module_thread.h"
#include "module/thread_boxes.h"

enum { JobItemsMax = 1 << 20, StopPollMs = 20 };

struct DropJobItem {
  DropItemState state;
  DropChar source[DropPathSize];
};

// One drop's names, as they were when it came.
struct DropJob {
  DropJob* next;
  UINT count;
  DropAction action;
  void (*run)(DropControl* control, void* context);  // other work, when not null
  void (*forget)(void* context);
  void* context;
  BOOL folderRead;
  DropChar folder[DropPathSize];
  DropJobItem items[1];  // `count` of them
};

// Shared by the worker and the start that made it; whichever lets go last frees it.
struct DropWorker {
  CRITICAL_SECTION lock;
  HANDLE wake;  // set when a job is queued or the stop comes
  ModuleThread thread;
  DropJob* first;
  DropJob* last;
  volatile LONG stopping;
  volatile LONG holders;
  BYTE buffer[DropPieceSize];
};

// The running start's worker; null until the first background drop and after the stop.
static DropWorker* TheWorker;
// The worker asked to stop, until the stop's wait for it.
static DropWorker* StoppingWorker;

static void freeJobs(DropJob* job) {
  while (job != NULL) {
    DropJob* next = job->next;
    if (job->forget != NULL) job->forget(job->context);
    free(job);
    job = next;
  }
}

static void letGo(DropWorker* worker) {
  if (InterlockedDecrement(&worker->holders) != 0) return;
  freeJobs(worker->first);
  DeleteCriticalSection(&worker->lock);
  CloseHandle(worker->wake);
  free(worker);
}

static DropJob* takeJob(DropWorker* worker) {
  EnterCriticalSection(&worker->lock);
  DropJob* job = worker->first;
  if (job != NULL) {
    worker->first = job->next;
    if (worker->first == NULL) worker->last = NULL;
  }
  LeaveCriticalSection(&worker->lock);
  return job;
}

static void runJob(DropWorker* worker, DropJob* job) {
  DropControl control;
  ZeroMemory(&control, sizeof control);
  control.stopping = &worker->stopping;
  control.buffer = worker->buffer;
  control.count = job->count;
  if (job->run != NULL) {
    job->run(&control, job->context);
    return;
  }
  for (UINT i = 0; i < job->count && !worker->stopping; ++i) {
    control.index = i + 1;
    copyDropItem(job->items[i].state, job->items[i].source, job->folderRead ? job->folder : NULL,
                 &control, job->action);
  }
}

static DWORD WINAPI workerMain(LPVOID param) {
  DropWorker* worker = (DropWorker*)param;
  ThreadBoxes boxes;
  answerBoxesOnStop(&boxes, &worker->stopping);
  while (!worker->stopping) {
    DropJob* job = takeJob(worker);
    if (job == NULL) {
      WaitForSingleObject(worker->wake, INFINITE);
      continue;
    }
    runJob(worker, job);
    free(job);
  }
  answerBoxesOnStop(&boxes, NULL);  // the flag may go with the worker
  HMODULE self = worker->thread.self;
  letGo(worker);
  endModuleThread(self);
  return 0;
}

static DropWorker* startWorker() {
  DropWorker* worker = (DropWorker*)calloc(1, sizeof(DropWorker));
  if (worker == NULL) return NULL;
  worker->wake = CreateEventW(NULL, FALSE, FALSE, NULL);
  if (worker->wake == NULL) {
    free(worker);
    return NULL;
  }
  InitializeCriticalSection(&worker->lock);
  worker->holders = 2;
  if (!startModuleThread(&worker->thread, workerMain, worker)) {
    worker->holders = 1;
    letGo(worker);
    return NULL;
  }
  return worker;
}

// The names of the drop, read on the host's thread; null when there is no memory for them.
static DropJob* readJob(HDROP drop, UINT count, DropAction action) {
  if (count > JobItemsMax) return NULL;
  DropJob* job = (DropJob*)calloc(1, sizeof(DropJob) + (size_t)(count - 1) * sizeof(DropJobItem));
  if (job == NULL) return NULL;
  job->count = count;
  job->action = action;
  job->folderRead = readDropFolder(job->folder);
  for (UINT i = 0; i < count; ++i) {
    job->items[i].state = readDropItem(drop, i, job->items[i].source);
  }
  return job;
}

static void appendJob(DropJob* job) {
  EnterCriticalSection(&TheWorker->lock);
  if (TheWorker->last != NULL) {
    TheWorker->last->next = job;
  } else {
    TheWorker->first = job;
  }
  TheWorker->last = job;
  LeaveCriticalSection(&TheWorker->lock);
  SetEvent(TheWorker->wake);
}

BOOL queueWorkForWorker(void (*run)(DropControl* control, void* context),
                        void (*forget)(void* context), void* context) {
  if (TheWorker == NULL) TheWorker = startWorker();
  if (TheWorker == NULL) return FALSE;
  DropJob* job = (DropJob*)calloc(1, sizeof(DropJob));
  if (job == NULL) return FALSE;
  job->run = run;
  job->forget = forget;
  job->context = context;
  appendJob(job);
  return TRUE;
}

BOOL queueDropForWorker(HDROP drop, DropAction action) {
  UINT count = DragQueryFileW(drop, 0xFFFFFFFF, NULL, 0);
  if (count == 0) {
    DragFinish(drop);
    return TRUE;
  }
  if (TheWorker == NULL) TheWorker = startWorker();
  if (TheWorker == NULL) return FALSE;
  DropJob* job = readJob(drop, count, action);
  if (job == NULL) return FALSE;
  DragFinish(drop);
  appendJob(job);
  return TRUE;
}

void askDropWorkerToStop() {
  DropWorker* worker = TheWorker;
  if (worker == NULL) return;
  TheWorker = NULL;
  StoppingWorker = worker;
  // The worker sees the flag between pieces, and a box of its own answers itself
  // (module/thread_boxes.h):
  // this thread never touches the worker's windows, which the worker may be taking down.
  InterlockedExchange(&worker->stopping, 1);
  SetEvent(worker->wake);
}

void waitForDropWorker(DWORD deadline) {
  DropWorker* worker = StoppingWorker;
  if (worker == NULL) return;
  StoppingWorker = NULL;
  // Messages sent to this thread are handled meanwhile: the worker's box or window may be
  // waiting on one (an activation change) before it can end.
  waitModuleThread(&worker->thread, deadline, StopPollMs, NULL);
  letGo(worker);
}
