/*
 * Writes files that exist only inside the dragged data, such as attachments, into the drop folder.
 * dropVirtualFiles copies the descriptor into one VirtualJob, then either queues it for the
 * worker, with the data object marshaled to that thread, or writes it at once on the host's
 * thread. Both ways meet in writeItems, with a Writer holding what differs between them: the
 * control, the buffer and the piece size. Each file is filled under a temporary name, marked,
 * given its times, renamed, and last given its attributes. The job has one owner at a time, and a
 * successful queueing passes it on.
 */
#define CINTERFACE
#define COBJMACROS
#include "drop/ole_virtual.h"

#include <shlobj.h>
#include <stdlib.h>
#include <string.h>

#include "drop/drop_control.h"
#include "drop/drop_item.h"
#include "drop/drop_place.h"
#include "drop/drop_settings.h"
#include "drop/drop_worker.h"
#include "drop/ole_data.h"
#include "drop/ole_final.h"
#include "drop/ole_ids.h"
#include "drop/ole_names.h"
#include "icons/icon_drop_place.h"

enum { HostPieceSize = 64 * 1024 };

// A copy of the descriptor's fields, so that the descriptor can be released before any contents
// are fetched. Size, attributes and times mean something only when their bit in `flags` is set;
// readers must test it first.
struct VirtualItem {
  WCHAR name[MAX_PATH];  // as the descriptor gives it, terminated
  DWORD flags;           // FD_*
  DWORD attributes;
  ULONGLONG size;
  FILETIME created, accessed, written;
};

// One block of memory with the items at its end, so a single free() releases all but the stream.
// It is freed by runOnWorker, by forgetJob, or by dropVirtualFiles when the job was not queued.
struct VirtualJob {
  IStream* marshaled;  // for the worker, which takes the data object from it
  BOOL nameRefused;    // a name refusal was shown: the drop's others go without a box
  UINT count;
  WCHAR folder[DropPathSize];
  VirtualItem items[1];  // `count` of them
};

static BYTE HostPiece[HostPieceSize];  // the host thread's pieces

// Without FD_ATTRIBUTES the attribute field says nothing, and the item is taken as a file.
static BOOL isFolderItem(const VirtualItem* item) {
  return (item->flags & FD_ATTRIBUTES) && (item->attributes & FILE_ATTRIBUTE_DIRECTORY);
}

static void takeItem(VirtualItem* item, DWORD flags, DWORD attributes, DWORD sizeHigh,
                     DWORD sizeLow, const FILETIME* created, const FILETIME* accessed,
                     const FILETIME* written) {
  item->flags = flags;
  item->attributes = attributes;
  // Widened before the shift, which would otherwise lose the high half: high 1 and low 0 give
  // 4294967296 bytes.
  item->size = ((ULONGLONG)sizeHigh << 32) | sizeLow;
  item->created = *created;
  item->accessed = *accessed;
  item->written = *written;
}

// The descriptor's items into a new job; null with *refusal set when it cannot be taken.
static VirtualJob* readDescriptor(IDataObject* data, const WCHAR** refusal) {
  *refusal = L"Cannot take the dropped data!";
  BOOL wide = TRUE;
  STGMEDIUM medium;
  SIZE_T size;
  // The wide descriptor is preferred, as the other form holds names in the ANSI code page only.
  // `wide` must match the form that was locked, for it decides how the bytes are read below.
  const BYTE* bytes = lockMedium(data, TheOleFormats.descriptorW, &medium, &size);
  if (bytes == NULL) {
    wide = FALSE;
    bytes = lockMedium(data, TheOleFormats.descriptorA, &medium, &size);
  }
  if (bytes == NULL) return NULL;
  // The count comes from the source and is not relied on until it is compared with the medium's
  // real size.
  UINT count = size >= sizeof(UINT) ? *(const UINT*)bytes : 0;
  SIZE_T each = wide ? sizeof(FILEDESCRIPTORW) : sizeof(FILEDESCRIPTORA);
  SIZE_T head = wide ? offsetof(FILEGROUPDESCRIPTORW, fgd) : offsetof(FILEGROUPDESCRIPTORA, fgd);
  VirtualJob* job = NULL;
  // The head test comes first because size - head is unsigned and would wrap for a shorter medium.
  // The check divides rather than multiplies, so it cannot overflow: 1188 bytes in the wide form,
  // less a head of 4, hold 1184 / 592 = 2 items, and a count of 3 is refused.
  if (count == 0 || size < head) {
    // nothing to take
  } else if (count > VirtualItemsMax) {
    *refusal = L"Too many items in the drop!";
  } else if ((size - head) / each < count) {
    // a descriptor shorter than its count: refused as bad data
  } else {
    // VirtualJob already contains one item, hence count - 1. The zeroing matters too: it leaves
    // `marshaled` null and `nameRefused` false.
    job = (VirtualJob*)calloc(1, sizeof(VirtualJob) + (count - 1) * sizeof(VirtualItem));
    if (job == NULL) *refusal = L"Not enough memory for the drop!";
  }
  if (job != NULL) {
    job->count = count;
    for (UINT i = 0; i < count; ++i) {
      VirtualItem* item = &job->items[i];
      if (wide) {
        const FILEDESCRIPTORW* d = &((const FILEGROUPDESCRIPTORW*)bytes)->fgd[i];
        size_t length = 0;
        while (length < MAX_PATH - 1 && d->cFileName[length] != 0) ++length;
        // A name that fills the field without its terminator may be cut: refused by its length.
        if (length == MAX_PATH - 1 && d->cFileName[length] != 0) length = MAX_PATH - 1;
        memcpy(item->name, d->cFileName, length * sizeof(WCHAR));
        item->name[length] = 0;
        takeItem(item, d->dwFlags, d->dwFileAttributes, d->nFileSizeHigh, d->nFileSizeLow,
                 &d->ftCreationTime, &d->ftLastAccessTime, &d->ftLastWriteTime);
      } else {
        const FILEDESCRIPTORA* d = &((const FILEGROUPDESCRIPTORA*)bytes)->fgd[i];
        size_t length = 0;
        while (length < MAX_PATH && d->cFileName[length] != 0) ++length;
        // The length is passed without a terminator, so none is written and the next line adds it;
        // one unit is kept free for that. A failed conversion returns 0 and leaves an empty name,
        // which buildVirtualDestination refuses later.
        int units = length == 0 ? 0
                                : MultiByteToWideChar(CP_ACP, 0, d->cFileName, (int)length,
                                                      item->name, MAX_PATH - 1);
        item->name[units > 0 ? units : 0] = 0;
        takeItem(item, d->dwFlags, d->dwFileAttributes, d->nFileSizeHigh, d->nFileSizeLow,
                 &d->ftCreationTime, &d->ftLastAccessTime, &d->ftLastWriteTime);
      }
    }
  }
  // Only now, since `bytes` and each `d` point into the locked medium.
  unlockMedium(&medium);
  return job;
}

// Makes each folder of `path` below the first `keep` units (the desktop folder); with
// `whole`, path itself too. False when one cannot be made.
static BOOL makeFolders(WCHAR* path, size_t keep, BOOL whole) {
  size_t length = wcslen(path);
  // path[keep] is the backslash after the desktop folder, so the scan begins behind it. For
  // "C:\D\a\b.txt" with keep 4, the next backslash is at 6 and "C:\D\a" is made; with `whole`, the
  // end of the string counts as one more cut.
  for (size_t i = keep + 1; i <= length; ++i) {
    if (path[i] != L'\\' && !(whole && i == length)) continue;
    WCHAR held = path[i];
    path[i] = 0;
    // A folder that is already there counts as made, as when several items share a parent.
    BOOL made = CreateDirectoryW(path, NULL) || GetLastError() == ERROR_ALREADY_EXISTS;
    // Put back before the result is looked at, so the caller has its full path again even after a
    // failure.
    path[i] = held;
    if (!made) return FALSE;
  }
  return TRUE;
}

static const WCHAR* nameRefusal(VirtualNameResult result) {
  return result == VirtualNameTooLong ? L"The path of a dropped item is too long!"
                                      : L"A dropped name is not allowed on the desktop!";
}

// The state of one run of writeItems. `buffer` must hold `pieceSize` bytes; only the stream path
// reads into it. A null `failure` means the item ends without a box.
struct Writer {
  DropControl* control;  // null on the host's thread
  BYTE* buffer;
  DWORD pieceSize;
  const WCHAR* failure;  // the reason shown when the item fails
};

// Reports progress after each piece and says whether to go on. On the host's thread there is no
// control, so it always goes on. The total handed over is never below `done`.
static BOOL notePiece(Writer* writer, ULONGLONG done, ULONGLONG total) {
  if (writer->control == NULL) return TRUE;
  if (pieceCopied(writer->control, (LONGLONG)done, (LONGLONG)(total > done ? total : done))) {
    return TRUE;
  }
  writer->failure = NULL;  // ended by Cancel or the stop: no box
  return FALSE;
}

// A short write, as on a full disk, counts as a failure even when the call itself succeeds.
static BOOL writeAll(HANDLE out, const BYTE* bytes, DWORD count) {
  DWORD put = 0;
  return WriteFile(out, bytes, count, &put, NULL) && put == count;
}

// The descriptor's size goes before the block's, since GlobalSize may give more than was asked for
// at allocation and the file would get extra bytes at its end. A size beyond the block is refused
// before anything is read.
static BOOL writeFromMemory(Writer* writer, HANDLE out, HGLOBAL memory, const VirtualItem* item) {
  SIZE_T available = GlobalSize(memory);
  ULONGLONG size = (item->flags & FD_FILESIZE) ? item->size : available;
  if (size > available) {
    writer->failure = L"The dropped data ended before its size!";
    return FALSE;
  }
  const BYTE* bytes = (const BYTE*)GlobalLock(memory);
  if (bytes == NULL) return FALSE;
  BOOL written = TRUE;
  for (ULONGLONG done = 0; done < size && written;) {
    // With pieces of 65536, a block of 150000 bytes goes out as 65536, 65536 and 18928.
    DWORD piece = size - done < writer->pieceSize ? (DWORD)(size - done) : writer->pieceSize;
    written = writeAll(out, bytes + done, piece);
    done += piece;
    if (written) written = notePiece(writer, done, size);
  }
  GlobalUnlock(memory);
  return written;
}

// Reads until the descriptor's size is reached or, when it gives none, until the stream returns
// nothing. Short reads are fine; a sized stream that ends early fails, and what it holds past its
// size is left unread.
static BOOL writeFromStream(Writer* writer, HANDLE out, IStream* stream, const VirtualItem* item) {
  BOOL sized = (item->flags & FD_FILESIZE) != 0;
  ULONGLONG done = 0;
  for (;;) {
    ULONG want = writer->pieceSize;
    // With a size of 100000 and pieces of 65536, the reads ask for 65536, then 34464, then 0,
    // which ends the loop. `done` cannot pass the size, as no read is accepted beyond `want`, so
    // the subtraction does not wrap.
    if (sized && item->size - done < want) want = (ULONG)(item->size - done);
    if (sized && want == 0) return TRUE;
    ULONG got = 0;
    HRESULT result = IStream_Read(stream, writer->buffer, want, &got);
    if (FAILED(result)) return FALSE;
    // A count above what was asked for would make writeAll read past the buffer.
    if (got > want) return FALSE;
    if (got == 0) {
      if (!sized) return TRUE;
      writer->failure = L"The dropped data ended before its size!";
      return FALSE;
    }
    if (!writeAll(out, writer->buffer, got)) return FALSE;
    done += got;
    if (!notePiece(writer, done, sized ? item->size : done)) return FALSE;
  }
}

// The storage is copied whole into a compound file that replaces the empty temporary one. No
// progress is noted meanwhile, so a Cancel is seen only afterwards, in writeItem. The file is open
// exclusively until the release, which must come before the mark and the rename.
static BOOL writeFromStorage(LPCWSTR temp, IStorage* storage) {
  IStorage* file = NULL;
  if (FAILED(StgCreateDocfile(temp, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                              &file))) {
    return FALSE;
  }
  HRESULT result = IStorage_CopyTo(storage, 0, NULL, NULL, file);
  if (SUCCEEDED(result)) result = IStorage_Commit(file, STGC_DEFAULT);
  IStorage_Release(file);
  return SUCCEEDED(result);
}

// The item's contents into temp (an empty file made for it).
static BOOL writeContents(Writer* writer, IDataObject* data, LONG index, const VirtualItem* item,
                          LPCWSTR temp) {
  // `index` picks the item within the group and must be its place in the descriptor. The source
  // may answer with any of the three media, so the code below goes by the medium it got.
  FORMATETC format = {TheOleFormats.contents, NULL, DVASPECT_CONTENT, index,
                      TYMED_HGLOBAL | TYMED_ISTREAM | TYMED_ISTORAGE};
  STGMEDIUM medium;
  ZeroMemory(&medium, sizeof medium);
  if (FAILED(IDataObject_GetData(data, &format, &medium))) return FALSE;
  BOOL written = FALSE;
  // Handled apart, since the storage path opens temp itself and an open handle here would be in
  // its way.
  if (medium.tymed == TYMED_ISTORAGE && medium.pstg != NULL) {
    written = writeFromStorage(temp, medium.pstg);
  } else if ((medium.tymed == TYMED_HGLOBAL && medium.hGlobal != NULL) ||
             (medium.tymed == TYMED_ISTREAM && medium.pstm != NULL)) {
    HANDLE out = CreateFileW(temp, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                             NULL);
    if (out != INVALID_HANDLE_VALUE) {
      written = medium.tymed == TYMED_HGLOBAL ? writeFromMemory(writer, out, medium.hGlobal, item)
                                              : writeFromStream(writer, out, medium.pstm, item);
      // A file not closed cleanly may not hold what was written.
      if (!CloseHandle(out)) written = FALSE;
    }
  }
  ReleaseStgMedium(&medium);
  return written;
}

// The descriptor's times, set after the mark (writing a stream touches the file's times).
static void keepTimes(LPCWSTR path, const VirtualItem* item) {
  const DWORD timeFlags = FD_CREATETIME | FD_ACCESSTIME | FD_WRITESTIME;
  if ((item->flags & timeFlags) == 0) return;
  HANDLE file = CreateFileW(path, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return;
  // A null time leaves the file's own as it is, so times the descriptor does not give are not
  // overwritten.
  SetFileTime(file, (item->flags & FD_CREATETIME) ? &item->created : NULL,
              (item->flags & FD_ACCESSTIME) ? &item->accessed : NULL,
              (item->flags & FD_WRITESTIME) ? &item->written : NULL);
  CloseHandle(file);
}

// Other bits are masked out: 0x27, with the system bit 0x04 in it, becomes 0x23.
static const DWORD KeptAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;

// Takes one item from its name to the finished file. Each failure ends this item only, and once
// the temporary file exists, a failed or cancelled write removes it.
static void writeItem(Writer* writer, VirtualJob* job, IDataObject* data, UINT index) {
  const VirtualItem* item = &job->items[index];
  WCHAR destination[DropPathSize];
  VirtualNameResult named = buildVirtualDestination(
      (const DropChar*)job->folder, (const DropChar*)item->name, (DropChar*)destination,
      DropPathSize);
  if (named != VirtualNameOk) {
    if (!job->nameRefused) showOleDropError(writer->control, nameRefusal(named), item->name);
    job->nameRefused = TRUE;
    return;
  }
  size_t keep = wcslen(job->folder);
  // A folder such as "C:\" ends in the backslash itself; stepping back makes keep 2, so that
  // path[keep] is that backslash, as makeFolders expects.
  if (keep > 0 && job->folder[keep - 1] == L'\\') --keep;
  if (!makeFolders(destination, keep, isFolderItem(item))) {
    showOleDropError(writer->control, L"Operation Failed!", item->name);
    return;
  }
  if (isFolderItem(item)) return;
  // The temporary file goes beside the final one, so that the rename stays in one folder.
  WCHAR parent[DropPathSize];
  memcpy(parent, destination, sizeof parent);
  WCHAR* cut = wcsrchr(parent, L'\\');
  if (cut == NULL) return;
  *cut = 0;
  // parent is a copy of destination, so an offset in one holds in the other: in "C:\D\a\b.txt" the
  // cut is at 6 and the leaf starts at 7.
  const WCHAR* leaf = destination + (cut + 1 - parent);
  WCHAR temp[MAX_PATH];
  if (!makeTemporaryFile(parent, temp)) {
    showOleDropError(writer->control, L"Operation Failed!", item->name);
    return;
  }
  DropControl* control = writer->control;
  // `name` points into this call's `destination`. `cancelled` is cleared for each item, so a
  // Cancel ends one file and the next starts afresh; the index shown counts from 1.
  if (control != NULL) {
    control->name = leaf;
    control->folder = job->folder;
    control->cancelled = 0;
    control->index = index + 1;
    control->count = job->count;
    beginItemProgress(control, FALSE);
  }
  // Set anew for each item, because notePiece may have cleared it for the one before. The write
  // functions replace it where they know a closer reason.
  writer->failure = L"Cannot take the dropped data!";
  BOOL written = writeContents(writer, data, (LONG)index, item, temp);
  endItemProgress(control);
  // Asked even after a complete write: a Cancel may have come after the last piece or during a
  // storage copy, and the file is then dropped without a box.
  if (!written || itemEnded(control)) {
    dropTemporaryFile(temp);
    if (writer->failure != NULL && !itemEnded(control)) {
      showOleDropError(control, writer->failure, item->name);
    }
    return;
  }
  markAsDownloaded(temp, leaf, NULL);
  keepTimes(temp, item);
  if (!putUnderFinalName(control, temp, destination)) return;
  // Last of all, so that a read-only bit from the descriptor is not yet on the file while it is
  // marked, given its times and renamed.
  if (item->flags & FD_ATTRIBUTES) {
    DWORD attributes = item->attributes & KeptAttributes;
    if (attributes != 0) SetFileAttributesW(destination, attributes);
  }
}

static void writeItems(Writer* writer, VirtualJob* job, IDataObject* data) {
  for (UINT i = 0; i < job->count; ++i) {
    // Looked at between items; within one, notePiece ends the write. The host's thread has no
    // control and runs through to the end.
    if (writer->control != NULL && *writer->control->stopping) return;
    writeItem(writer, job, data, i);
  }
}

// On the worker: COM for this job only, the data object taken from its marshaling.
static void runOnWorker(DropControl* control, void* context) {
  VirtualJob* job = (VirtualJob*)context;
  // An interface pointer may be used only in its own apartment, so the worker enters one and takes
  // its own pointer from the stream.
  HRESULT started = CoInitializeEx(NULL, COINIT_MULTITHREADED);
  IDataObject* data = NULL;
  if (SUCCEEDED(started) &&
      SUCCEEDED(CoGetInterfaceAndReleaseStream(job->marshaled, IdDataObject, (void**)&data))) {
    job->marshaled = NULL;
    Writer writer = {control, control->buffer, DropPieceSize, NULL};
    writeItems(&writer, job, data);
    IDataObject_Release(data);
  } else {
    showOleDropError(control, L"Cannot take the dropped data!", NULL);
  }
  if (job->marshaled != NULL) IStream_Release(job->marshaled);
  // Balances only a CoInitializeEx that succeeded, and comes after the data object's release,
  // which still needs COM.
  if (SUCCEEDED(started)) CoUninitialize();
  free(job);
}

// Frees a queued job without writing anything, in place of runOnWorker; only one of the two may
// run for a job.
static void forgetJob(void* context) {
  VirtualJob* job = (VirtualJob*)context;
  if (job->marshaled != NULL) IStream_Release(job->marshaled);
  free(job);
}

// Before anything is written: the names the items will have in the desktop folder, those it
// would refuse left out.
static void tellItemNames(const VirtualJob* job) {
  for (UINT i = 0; i < job->count && iconDropPlacing(); ++i) {
    WCHAR destination[DropPathSize];
    // Called for its verdict only: the path it builds is thrown away, and writeItem builds it
    // again.
    if (buildVirtualDestination((const DropChar*)job->folder, (const DropChar*)job->items[i].name,
                                (DropChar*)destination, DropPathSize) == VirtualNameOk) {
      tellDroppedName(job->items[i].name);
    }
  }
}

// TRUE means the drop was taken, not that each file was written: the worker may still be at it,
// and an item that fails shows its own box.
BOOL dropVirtualFiles(IDataObject* data) {
  const WCHAR* refusal;
  VirtualJob* job = readDescriptor(data, &refusal);
  if (job == NULL) {
    showOleDropError(NULL, refusal, NULL);
    return FALSE;
  }
  if (!readDropFolder((DropChar*)job->folder)) {
    free(job);
    showOleDropError(NULL, L"Operation Failed!", NULL);
    return FALSE;
  }
  tellItemNames(job);
  if (CopyInBackground &&
      SUCCEEDED(CoMarshalInterThreadInterfaceInStream(IdDataObject, (IUnknown*)data,
                                                      &job->marshaled))) {
    // Once queued, the job is the worker's, which may already have freed it, so nothing here may
    // touch it. A refusal must leave it whole, as the code below goes on with it.
    if (queueWorkForWorker(runOnWorker, forgetJob, job)) return TRUE;
    IStream_Release(job->marshaled);
    job->marshaled = NULL;
  }
  // Should the worker not take it, it is written here as without the setting.
  Writer writer = {NULL, HostPiece, HostPieceSize, NULL};
  writeItems(&writer, job, data);
  free(job);
  return TRUE;
}
