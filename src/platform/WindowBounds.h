#pragma once

// Where a window goes when it comes back from bounds kept in the settings
// store. Anyone can edit the store and the screens may have changed since
// the bounds were kept, so the numbers are not applied as they stand: the
// window gets a size it can have and a place where its title bar can be
// reached. The rule works on rectangles only, so that it can be checked
// without a window or a screen.

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace orlin {

// Bounds as stored: the frame's top-left corner (as move() takes it) and the
// client size (as resize() takes it). Wider than the stored 32-bit values,
// so that no sum of two of them overflows.
struct StoredWindowBounds {
    qint64 left = 0, top = 0, width = 0, height = 0;
};

// How much of the title bar must lie on one screen for the user to reach
// it with the mouse: its height, and this width (or the whole frame's width
// when that is less).
inline constexpr int kTitleBarHeight = 30;
inline constexpr int kReachableTitleWidth = 100;

// The bounds (frame's top-left corner, client size) a window takes from
// stored bounds, given its least client size, the margins its frame adds
// around the client, the available areas of the screens, and the window's
// default bounds:
// - the client size is held between the least size and what leaves the
//   frame within the virtual desktop (the box around every available
//   area); the least size wins on a desktop smaller than it;
// - the stored place is kept while the title bar is on a screen (see above)
//   and the size did not have to be reduced; otherwise the frame is moved
//   the least that brings it inside the desktop's box;
// - when even then the title bar is on no screen (screens of different
//   heights leave corners of the box on none), or there is no screen at
//   all, the default bounds are taken.
QRect restoredWindowBounds(const StoredWindowBounds &stored, const QSize &minimum, const QMargins &frame,
                           const QList<QRect> &screens, const QRect &fallback);

// The available areas of the screens now attached.
QList<QRect> availableScreenAreas();

// The margins window's frame adds around its client: the platform's once
// the window has been made, else room for a title bar and thin borders.
QMargins frameMargins(const QWidget &window);

}  // namespace orlin
