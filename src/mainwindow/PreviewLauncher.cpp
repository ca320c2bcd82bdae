/*
 * Turns a list side and row into a file path through the file browser or the selection panel, then
 * drives the preview window with it: list side and button caption, arrows, showing, loading and
 * prefetching the neighbours. The window's requests to select, add or remove go back to the same
 * two objects. Because preview_ is a QPointer, it reads as null once the window is destroyed, and
 * ShowLargePreView then does nothing.
 */
#include "PreviewLauncher.h"

#include "FileBrowser.h"
#include "SelectionList.h"
#include "SelectionPanel.h"
#include "imageio/ImageHeader.h"
#include "localization/UiTexts.h"
#include "preview/TfrmPreview.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace orlin {

PreviewLauncher::PreviewLauncher(FileBrowser &browser, SelectionPanel &selection, const UiTexts &texts,
                                 WindowGeometry geometry)
    : browser_(browser), selection_(selection), texts_(texts), geometry_(std::move(geometry))
{
}

void PreviewLauncher::setPreviewWindow(TfrmPreview *preview)
{
    preview_ = preview;
    // The window gets this launcher as its host, so its arrows and list button call back here.
    if (preview_)
        preview_->setHost(this);
}

void PreviewLauncher::popLargePreViewClick(int popUpTag)
{
    // Both tags are tested independently; a firstSelectedRow of -1 means nothing is selected and
    // opens nothing.
    if (popUpTag == 1 && browser_.count() > 0) {
        const int row = browser_.firstSelectedRow();
        if (row >= 0)
            ShowLargePreView(ListSide::Files, row);
    }
    if (popUpTag == 2 && !selection_.entries().empty()) {
        const int row = selection_.firstSelectedRow();
        if (row >= 0)
            ShowLargePreView(ListSide::Selection, row);
    }
}

int PreviewLauncher::listCount(ListSide side) const
{
    return side == ListSide::Files ? browser_.count() : static_cast<int>(selection_.entries().size());
}

QString PreviewLauncher::pathAt(ListSide side, int index) const
{
    // An out-of-range index yields an empty path, which callers treat as no item; for index 0, the
    // neighbour index -1 gives nothing.
    if (index < 0 || index >= listCount(side))
        return {};
    return side == ListSide::Files ? browser_.pathAt(index) : selection_.entries()[std::size_t(index)].path;
}

void PreviewLauncher::ShowLargePreView(ListSide side, int index)
{
    if (!preview_)
        return;
    const QString path = pathAt(side, index);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;  // an item whose file has gone: nothing changes

    // The list button's caption is the main window's Add text for the file list, or its Remove
    // text for the selection list.
    preview_->setListSide(side, texts_.text(side == ListSide::Files ? "btnAdd" : "btnRemove"));
    preview_->SetArrows(index, listCount(side));
    preview_->setShownIndex(index);
    // The visibility is read once, before the window is shown; it decides below whether an
    // unreadable file opens the window at all. A hidden window is cleared first.
    const bool visible = preview_->isVisible();
    if (!visible)
        preview_->clearView();
    if (preview_->isMinimized())
        preview_->showNormal();
    preview_->setShownPath(path);

    const imageio::ImageHeader header = imageio::readImageHeader(path);
    // The list button is enabled by default and turned off only when the header reports a width or
    // height of 0 or less.
    preview_->setListButtonEnabled(true);
    if (header.width <= 0 || header.height <= 0) {
        preview_->setListButtonEnabled(false);
        if (!visible)
            return;  // not a readable image: a hidden window stays hidden
        // An already visible window is emptied but stays shown, with its list button off.
        preview_->clearView();
    }
    // The view stands the picture upright by its EXIF orientation; the
    // entry's own rotation is not used.
    preview_->setShownRotation(rotationForHeader(header).toInt());
    preview_->showForImage();
    // The window is painted before the picture starts loading.
    QCoreApplication::processEvents();
    // Loading is started only after the processEvents call, so the window's paint is not held up
    // by it.
    preview_->loadShown();

    // Its neighbours decode meanwhile, so a step shows at once.
    QStringList neighbours;
    // The items at index + 1 and index - 1 are taken; at either end of the list, pathAt gives an
    // empty path, so only one neighbour is prefetched.
    for (const int near : {index + 1, index - 1}) {
        const QString p = pathAt(side, near);
        if (!p.isEmpty())
            neighbours << p;
    }
    preview_->prefetch(neighbours);
}

void PreviewLauncher::selectOnly(ListSide side, int index)
{
    if (side == ListSide::Files)
        browser_.selectOnly(index);
    else
        selection_.selectOnly(index);
}

bool PreviewLauncher::addEnabled() const { return selection_.addButtonEnabled(); }

bool PreviewLauncher::removeEnabled() const { return selection_.removeButtonEnabled(); }

void PreviewLauncher::addToSelection(const QString &path, int rotation)
{
    // The rotation is stored as its decimal string, e.g. 90 becomes "90".
    selection_.putEntry(path, QString::number(rotation));
}

void PreviewLauncher::removeFromSelection(int index) { selection_.removeEntry(index); }

}  // namespace orlin
