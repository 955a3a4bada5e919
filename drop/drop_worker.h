// kValeCopyInBackground: one worker thread of the module copies the drops, in the order they
// came, so that the host's thread is never held by a copy.
#ifndef KVALE_DROP_DROP_WORKER_H
#define KVALE_DROP_DROP_WORKER_H

#include <windows.h>
#include <shellapi.h>

#include "drop/drop_item.h"

// On the host's thread: takes the drop's names, releases the drop and hands the names to the
// worker (started on the first drop). False, with the drop untouched, when the names could not
// be kept or no worker could be had: the caller copies it itself then.
BOOL queueDropForWorker(HDROP drop, DropAction action = ActionCopy);

// Another kind of work for the worker, in order with the drops (an OLE drop's data):
// run(control, context) on the worker, which then owns the context; forget(context) instead for
// work the stop leaves unrun. False when no worker could be had (nothing called then).
BOOL queueWorkForWorker(void (*run)(DropControl* control, void* context),
                        void (*forget)(void* context), void* context);

// The stop, in two halves so that the module's threads wind down side by side
// (module/module_thread.h). The first asks: the copy in flight ends, an open box of the worker's
// is answered with No (or OK) by the worker itself, the drops still waiting are forgotten. The
// second returns once the worker has ended, or at the stop's deadline. A worker that outlives it
// holds its own reference on the module, so no code is pulled from under it.
void askDropWorkerToStop();
void waitForDropWorker(DWORD deadline);

#endif
