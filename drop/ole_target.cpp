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
#include "icons/icon_drag.h"
#include "icons/icon_drop.h"
#include "icons/icon_drop_place.h"
#include "icons/icon_view_state.h"
#include "module/ole_apartment.h"

struct DropTarget {
  IDropTarget face;  // first: the object COM hands around
  LONG references;
  HWND window;
  BOOL registered;
  IDropTargetHelper* helper;  // the source's drag image over the desktop, where present
  DropKind kind;              // of the data over the window now
  BOOL rightButton;           // a right-button drag: the drop asks with a menu
  // The icon under the pointer (icon_drop.h): a folder takes the drop into itself, another item
  // through the shell's drop target for it; one that takes nothing leaves it to the desktop.
  IDataObject* data;          // held from DragEnter to the drop or the leave
  IconDropAim aim;
  BOOL aimTakes;
  IDropTarget* itemTarget;    // the shell's, for an item that is not a folder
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

static void leaveAim(BOOL tellItem) {
  if (Target.itemTarget != NULL) {
    if (tellItem) IDropTarget_DragLeave(Target.itemTarget);
    IDropTarget_Release(Target.itemTarget);
    Target.itemTarget = NULL;
  }
  Target.aim.slot = -1;
  Target.aim.id = 0;
  Target.aimTakes = FALSE;
  showIconDropAim(NULL);
}

static void letGoData() {
  if (Target.data != NULL) IDataObject_Release(Target.data);
  Target.data = NULL;
}

// The icon under the point, entered when it is another than before; true when it takes the drop.
static BOOL followAim(DWORD keys, POINTL point, DWORD allowed) {
  POINT p = asPoint(point);
  IconDropAim aim;
  iconDropAimAt(p, &aim);
  if (aim.slot == Target.aim.slot && aim.id == Target.aim.id) return Target.aimTakes;
  leaveAim(TRUE);
  Target.aim = aim;
  if (aim.slot < 0 || Target.data == NULL) return FALSE;
  if (aim.folder) {
    Target.aimTakes = Target.kind != KindNone;
  } else {
    IDropTarget* item = itemDropTarget(aim.path);
    DWORD effect = allowed;
    if (item != NULL && IDropTarget_DragEnter(item, Target.data, keys, point, &effect) == S_OK &&
        (effect & allowed) != EffectNone) {
      Target.itemTarget = item;
      Target.aimTakes = TRUE;
    } else if (item != NULL) {
      IDropTarget_DragLeave(item);
      IDropTarget_Release(item);
    }
  }
  if (Target.aimTakes) showIconDropAim(&Target.aim);
  return Target.aimTakes;
}

// The effect over the point: the icon's own when one takes the drop, else the desktop's. The
// desktop's own icons dragged back over it move there, or into a folder's icon by its rules.
static DWORD effectAt(DWORD keys, POINTL point, DWORD allowed) {
  BOOL onIcon = followAim(keys, point, allowed);
  if (iconsOwnDrag() && (!onIcon || Target.aim.folder)) {
    DWORD effect = onIcon ? iconsFolderEffect(keys, Target.aim.path) : (DWORD)EffectMove;
    return (effect & allowed) != 0 ? effect : (DWORD)EffectNone;
  }
  if (onIcon && Target.itemTarget != NULL) {
    DWORD effect = allowed;
    if (IDropTarget_DragOver(Target.itemTarget, keys, point, &effect) != S_OK) return EffectNone;
    return effect & allowed;
  }
  return chooseDropEffect(Target.kind, keys, allowed);
}

static HRESULT STDMETHODCALLTYPE dragEnter(IDropTarget*, IDataObject* data, DWORD keys,
                                           POINTL point, DWORD* effect) {
  if (effect == NULL) return E_INVALIDARG;
  Target.kind = data != NULL ? classifyDropData(data) : KindNone;
  Target.rightButton = (keys & MK_RBUTTON) != 0;
  leaveAim(TRUE);
  letGoData();
  Target.data = data;
  if (data != NULL) IDataObject_AddRef(data);
  *effect = effectAt(keys, point, *effect);
  if (Target.helper != NULL) {
    POINT p = asPoint(point);
    IDropTargetHelper_DragEnter(Target.helper, Target.window, data, &p, *effect);
  }
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE dragOver(IDropTarget*, DWORD keys, POINTL point, DWORD* effect) {
  if (effect == NULL) return E_INVALIDARG;
  if (keys & MK_RBUTTON) Target.rightButton = TRUE;
  *effect = effectAt(keys, point, *effect);
  if (Target.helper != NULL) {
    POINT p = asPoint(point);
    IDropTargetHelper_DragOver(Target.helper, &p, *effect);
  }
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE dragLeave(IDropTarget*) {
  leaveAim(TRUE);
  letGoData();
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
  BOOL onIcon = data != NULL && followAim(keys, point, allowed);
  DWORD chosen = chooseDropEffect(Target.kind, keys, allowed);
  if (Target.helper != NULL) {
    POINT p = asPoint(point);
    IDropTargetHelper_Drop(Target.helper, data, &p, chosen);
  }
  HMODULE held = holdModuleForDrop();  // boxes may come up, and a stop inside them
  if (iconsOwnDrag() && (!onIcon || Target.aim.folder)) {
    // The desktop's own icons: moved on it, or their files into the folder. The source is told
    // nothing was done, so that it never acts on the files itself.
    if (onIcon) {
      IconDropAim aim = Target.aim;
      dropIconsOnFolder(&aim, keys);
    } else {
      POINT p = asPoint(point);
      ScreenToClient(Target.window, &p);
      placeDraggedIcons(p);
    }
    *effect = EffectNone;
  } else if (onIcon && Target.itemTarget != NULL) {
    // The item's own target does the rest (a program started with the files).
    IDropTarget* item = Target.itemTarget;
    Target.itemTarget = NULL;
    *effect = allowed;
    if (IDropTarget_Drop(item, data, keys, point, effect) != S_OK) *effect = EffectNone;
    IDropTarget_Release(item);
  } else {
    if (onIcon && !aimDropsAt(Target.aim.path)) chosen = EffectNone;  // a folder's icon
    if (Target.rightButton && Target.kind != KindNone && data != NULL && chosen != EffectNone) {
      chosen = askDropEffect(Target.window, point, menuEffects(Target.kind, allowed), chosen);
    }
    // Onto the desktop itself: the new files' icons appear under the point.
    BOOL placed = !onIcon && chosen != EffectNone && data != NULL && iconDropPlacesWanted();
    if (placed) {
      POINT p = asPoint(point);
      ScreenToClient(Target.window, &p);
      beginIconDropPlaces(p);
    }
    *effect = chosen != EffectNone && data != NULL ? doDrop(data, chosen) : (DWORD)EffectNone;
    if (placed) endIconDropPlaces();
    aimDropsAt(NULL);
  }
  leaveAim(FALSE);
  letGoData();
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
  Target.aim.slot = -1;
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
  leaveAim(TRUE);
  letGoData();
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
