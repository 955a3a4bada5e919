// The desktop composed once. With the icons on, what a paint shows (the background and the
// icons over it) is kept in one 32-bpp picture the size of the window, composed again only where
// something drawn there changed; a paint is then one copy from it, with the selection rectangle
// drawn over the copy. Composing takes at most a few milliseconds of each frame on the host's
// thread: what is left shows as it was until a timer's turn composes it. Without the icons there
// is no picture and each paint draws the background as it always did.
#ifndef KVALE_DESKTOP_DESKTOP_PICTURE_H
#define KVALE_DESKTOP_DESKTOP_PICTURE_H

#include <windows.h>

enum { DesktopComposeTimer = 0x4450 };

// What shows within `rect` (the window's pixels; null: all of it) changed: composed again at the
// next paint there, and the window invalidated there.
void invalidateDesktop(const RECT* rect);
// Between these two the window's invalidations are gathered and given once at the end, for many
// icons that change together.
void holdDesktopInvalidations();
void releaseDesktopInvalidations();

// The erase step: from the picture when the icons are on, else the background as ever.
void eraseDesktop(HDC dc);
// The timer's turn: the part left over is invalidated, so the next paint composes it. True when
// the timer was this one.
BOOL desktopPictureTimer(WPARAM timer);
// At the stop: the picture and its timer given back.
void dropDesktopPicture();

#endif
