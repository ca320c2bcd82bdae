#pragma once

// Opens the enlarged preview window on an item of the file list or the
// selection list, and serves the window's navigation and list button: the
// main window's side of the preview window (PreviewHost), built on the file
// browser and the selection panel.

#include "preview/PreviewHost.h"

#include <QPointer>

#include <functional>

namespace orlin {

class FileBrowser;
class SelectionPanel;
class TfrmPreview;
class UiTexts;

class PreviewLauncher final : public PreviewHost {
public:
    struct WindowGeometry {
        // Where the preview window goes beside the main window.
        std::function<QRect()> defaultPreviewGeometry;
        // The bounds of the preview window's last close (all 0 for none).
        std::function<StoredWindowBounds()> storedBounds;
        std::function<void(const QRect &)> storeBounds;
    };

    PreviewLauncher(FileBrowser &browser, SelectionPanel &selection, const UiTexts &texts, WindowGeometry geometry);

    void setPreviewWindow(TfrmPreview *preview);
    TfrmPreview *previewWindow() const { return preview_; }

    // The lists' right-click menu item: the first selected item of the list
    // the menu is attached to (tag 1 = file list, 2 = selection list).
    void popLargePreViewClick(int popUpTag);

    // PreviewHost
    int listCount(ListSide side) const override;
    void ShowLargePreView(ListSide side, int index) override;
    void selectOnly(ListSide side, int index) override;
    bool addEnabled() const override;
    bool removeEnabled() const override;
    void addToSelection(const QString &path, int rotation) override;
    void removeFromSelection(int index) override;
    QRect defaultPreviewGeometry() const override { return geometry_.defaultPreviewGeometry(); }
    StoredWindowBounds storedPreviewBounds() const override { return geometry_.storedBounds(); }
    void storePreviewBounds(const QRect &bounds) override { geometry_.storeBounds(bounds); }

private:
    QString pathAt(ListSide side, int index) const;

    FileBrowser &browser_;
    SelectionPanel &selection_;
    const UiTexts &texts_;
    WindowGeometry geometry_;
    QPointer<TfrmPreview> preview_;
};

}  // namespace orlin
