// Which effect a drop onto the desktop has, from the keys held and the effects its source
// allows: the cursor shows it at every move and the drop does it. Plain numbers, so the values
// are the platform's own (DROPEFFECT_*, MK_*).
#ifndef KVALE_DROP_OLE_EFFECT_H
#define KVALE_DROP_OLE_EFFECT_H

#include <stdint.h>

enum : uint32_t {
  EffectNone = 0,
  EffectCopy = 1,
  EffectMove = 2,
  EffectLink = 4,
  KeyLeftButton = 0x1,
  KeyRightButton = 0x2,
  KeyShift = 0x4,
  KeyControl = 0x8,
  KeyAlt = 0x20
};

enum DropKind {
  KindNone,     // nothing the desktop takes (plain text, an image with no file)
  KindFiles,    // files and folders that exist on a disk
  KindVirtual,  // files a program gives as data
  KindLink      // an address, made an Internet shortcut
};

// Files: no key copies; Shift moves; Ctrl copies; Alt or Ctrl+Shift makes shortcuts. A key's
// effect the source does not allow shows no drop; with no key, copy, else move, else link,
// whichever the source allows first. Data (virtual files) is only ever copied, whatever the
// keys; a link is made as a shortcut where the source allows it, else as a copy.
uint32_t chooseDropEffect(DropKind kind, uint32_t keys, uint32_t allowed);

// The menu of a right-button drag: which of Copy here, Move here and Create shortcuts here can
// be chosen (a set of effects).
uint32_t menuEffects(DropKind kind, uint32_t allowed);

#endif
