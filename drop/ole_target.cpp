// The drop target: a COM object of the C kind (a static vtable), one for the module.
#define CINTERFACE
#define COBJMACROS
#include <windows.h>
#include <ole2.h>
#include <shlobj.h>

#include "drop/drop_copy.h"
#include "drop/drop_hold.h"
#include "drop/ole_data.h"
#include "drop/ole_drops.h"
#include "drop/ole_effect.h"
#include "drop/ole_ids.h"
#include "drop/ole_menu.h"
#include "drop/ole_shortcuts.h"
#include "drop/ole_virtual.h"
#include "module/ole_apartment.h"

struct DropTarget {
  IDropTarget face;  // first: the object COM hands around
  LONG references;
  HWND window;
  BOOL registered;
  IDropTargetHelper* helper;  // the source's drag image over the desktop, where present
  DropKind kind;              // of the data over the window now
  BOOL rightButton;           // a right-button drag: the drop asks with a menu
};

static DropTarget Target;

static HRESULT STDMETHODCALLTYPE queryInterface(IDropTarget* self, REFIID iid, void** out) {
  if (out == NULL) return E_POINTER;
  if (IsEqualIID(iid, IdUnknown) || IsEqualIID(iid, IdDropTarget)) {
    *out = self;
    InterlockedIncrement(&Target.references);
    return S_OK;
  }
  *out = NULL;
  return E_NOINTERFACE;
}

// The object is static: the count only tells who still holds it.
static ULONG STDMETHODCALLTYPE addRef(IDropTarget*) {
  return (ULONG)InterlockedIncrement(&Target.references);
}

static ULONG STDMETHODCALLTYPE release(IDropTarget*) {
  return (ULONG)InterlockedDecrement(&Target.references);
}

static POINT asPoint(POINTL point) {
  POINT p = {point.x, point.y};
  return p;
}

static HRESULT STDMETHODCALLTYPE dragEnter(IDropTarget*, IDataObject* data, DWORD keys,
                                           POINTL point, DWORD* effect) {
  if (effect == NULL) return E_INVALIDARG;
  Target.kind = data != NULL ? classifyDropData(data) : KindNone;
  Target.rightButton = (keys & MK_RBUTTON) != 0;
  *effect = chooseDropEffect(Target.kind, keys, *effect);
  if (Target.helper != NULL) {
    POINT p = asPoint(point);
    IDropTargetHelper_DragEnter(Target.helper, Target.window, data, &p, *effect);
  }
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE dragOver(IDropTarget*, DWORD keys, POINTL point, DWORD* effect) {
  if (effect == NULL) return E_INVALIDARG;
  if (keys & MK_RBUTTON) Target.rightButton = TRUE;
  *effect = chooseDropEffect(Target.kind, keys, *effect);
  if (Target.helper != NULL) {
    POINT p = asPoint(point);
    IDropTargetHelper_DragOver(Target.helper, &p, *effect);
  }
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE dragLeave(IDropTarget*) {
  Target.kind = KindNone;
  Target.rightButton = FALSE;
  if (Target.helper != NULL) IDropTargetHelper_DragLeave(Target.helper);
  return S_OK;
}

// Files: copied, moved or linked; the effect reported is what was done, a move only when the
// module moved every file itself (the worker's moves are reported as copies, so that no source
// deletes a file whose copy is still under way).
static DWORD dropFilesOf(IDataObject* data, DWORD effect) {
  HDROP drop = readDroppedPaths(data);
  if (drop == NULL) return EffectNone;
  if (effect == EffectLink) return linkDroppedFiles(drop) ? EffectLink : EffectNone;
  DropFilesResult result = dropFiles(drop, effect == EffectMove ? ActionMove : ActionCopy);
  if (effect == EffectMove && result == DropFilesAllDone) return EffectMove;
  return EffectCopy;
}

static DWORD doDrop(IDataObject* data, DWORD effect) {
  switch (Target.kind) {
    case KindFiles:
      return dropFilesOf(data, effect);
    case KindVirtual:
      return dropVirtualFiles(data) ? EffectCopy : EffectNone;
    case KindLink:
      return dropLinkFile(data) ? effect : (DWORD)EffectNone;
    case KindNone:
      break;
  }
  return EffectNone;
}

static HRESULT STDMETHODCALLTYPE drop(IDropTarget*, IDataObject* data, DWORD keys, POINTL point,
                                      DWORD* effect) {
  if (effect == NULL) return E_INVALIDARG;
  DWORD allowed = *effect;
  DWORD chosen = chooseDropEffect(Target.kind, keys, allowed);
  if (Target.helper != NULL) {
    POINT p = asPoint(point);
    IDropTargetHelper_Drop(Target.helper, data, &p, chosen);
  }
  HMODULE held = holdModuleForDrop();  // boxes may come up, and a stop inside them
  if (Target.rightButton && Target.kind != KindNone && data != NULL) {
    chosen = askDropEffect(Target.window, point, menuEffects(Target.kind, allowed), chosen);
  }
  *effect = chosen != EffectNone && data != NULL ? doDrop(data, chosen) : (DWORD)EffectNone;
  Target.kind = KindNone;
  Target.rightButton = FALSE;
  releaseModuleAfterDrop(held);
  return S_OK;
}

static IDropTargetVtbl TargetCalls = {queryInterface, addRef,    release, dragEnter,
                                      dragOver,       dragLeave, drop};

BOOL startOleDrops(HWND window) {
  ZeroMemory(&Target, sizeof Target);
  Target.face.lpVtbl = &TargetCalls;
  Target.window = window;
  if (!startOleApartment()) return FALSE;
  registerOleFormats();
  HRESULT result = RegisterDragDrop(window, &Target.face);
  if (FAILED(result)) {
    noteDragDrop("the desktop window could not be registered; drops stay WM_DROPFILES");
    stopOleApartment();
    return FALSE;
  }
  Target.registered = TRUE;
  if (FAILED(CoCreateInstance(IdDragDropHelperClass, NULL, CLSCTX_INPROC_SERVER,
                              IdDropTargetHelper, (void**)&Target.helper))) {
    Target.helper = NULL;  // no drag image: the cursor still says what the drop does
  }
  return TRUE;
}

void revokeOleDrops() {
  if (!Target.registered) return;
  Target.registered = FALSE;
  RevokeDragDrop(Target.window);
}

void stopOleDrops() {
  revokeOleDrops();
  if (Target.helper != NULL) {
    IDropTargetHelper_Release(Target.helper);
    Target.helper = NULL;
  }
  stopOleApartment();
}
