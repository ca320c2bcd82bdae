#pragma once

// What the preview window needs of the main window: the two lists it steps
// through, the launcher that puts an image into it, and the list commands
// of its list button. The main window's launcher implements it over the
// file browser and the selection panel, so the preview window never touches
// their controls.

#include "platform/WindowBounds.h"

#include <QRect>
#include <QString>

namespace orlin {

// Which list the shown image comes from: the file list ('L') or the
// selection list ('R').
enum class ListSide : char { Files = 'L', Selection = 'R' };

class PreviewHost {
public:
    virtual ~PreviewHost() = default;

    // The number of items of a list now.
    virtual int listCount(ListSide side) const = 0;
    // Puts the item at index of the list into the preview window.
    virtual void ShowLargePreView(ListSide side, int index) = 0;
    // Deselects every item of the list and selects the one at index, as a
    // click would (the list's selection handlers run).
    virtual void selectOnly(ListSide side, int index) = 0;

    // Whether the main window's Add / Remove buttons are enabled now.
    virtual bool addEnabled() const = 0;
    virtual bool removeEnabled() const = 0;
    // The list button from the file list: path onto the selection list with
    // rotation (degrees counter-clockwise), or that rotation set on the
    // entry of the same path; the entry ends up the only selected one.
    virtual void addToSelection(const QString &path, int rotation) = 0;
    // The list button from the selection list: the entry at index removed,
    // as the Remove command removes entries.
    virtual void removeFromSelection(int index) = 0;

    // Where the window goes when no bounds are stored: relative to the main
    // window. Frame geometry (left, top, width, height).
    virtual QRect defaultPreviewGeometry() const = 0;
    // The bounds stored at the window's last close (all 0 for none), as
    // stored: the window holds them to its screens.
    virtual StoredWindowBounds storedPreviewBounds() const = 0;
    virtual void storePreviewBounds(const QRect &bounds) = 0;
};

}  // namespace orlin
