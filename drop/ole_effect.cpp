/*
 * Turns the kind of drop, the held keys and the source's allowed effects into one effect for the
 * drop, or into the set its menu can offer. Neither function keeps state, so the same input gives
 * the same answer at a move and at the drop.
 */
#include "drop/ole_effect.h"

static uint32_t keyedFileEffect(uint32_t keys) {
  bool shift = (keys & KeyShift) != 0;
  bool control = (keys & KeyControl) != 0;
  if ((keys & KeyAlt) != 0 || (shift && control)) return EffectLink;
  if (shift) return EffectMove;
  return EffectCopy;  // Ctrl, or no key
}

uint32_t chooseDropEffect(DropKind kind, uint32_t keys, uint32_t allowed) {
  switch (kind) {
    case KindFiles: {
      bool keyHeld = (keys & (KeyShift | KeyControl | KeyAlt)) != 0;
      uint32_t wanted = keyedFileEffect(keys);
      if ((allowed & wanted) != 0) return wanted;
      // A held key's effect is not replaced by another: Shift with only copy allowed gives none,
      // while no key with move and link allowed (6) goes on to move.
      if (keyHeld) return EffectNone;
      const uint32_t order[] = {EffectCopy, EffectMove, EffectLink};
      for (uint32_t effect : order) {
        if ((allowed & effect) != 0) return effect;
      }
      return EffectNone;
    }
    case KindVirtual:
      return (allowed & EffectCopy) != 0 ? EffectCopy : EffectNone;
    case KindLink:
      if ((allowed & EffectLink) != 0) return EffectLink;
      return (allowed & EffectCopy) != 0 ? EffectCopy : EffectNone;
    case KindNone:
      break;
  }
  return EffectNone;
}

uint32_t menuEffects(DropKind kind, uint32_t allowed) {
  switch (kind) {
    case KindFiles:
      return allowed & (EffectCopy | EffectMove | EffectLink);
    case KindVirtual:
      return allowed & EffectCopy;
    case KindLink:
      // The shortcut is the link's copy: either effect the source allows offers both items.
      return (allowed & (EffectCopy | EffectLink)) != 0 ? (EffectCopy | EffectLink) : EffectNone;
    case KindNone:
      break;
  }
  return EffectNone;
}
