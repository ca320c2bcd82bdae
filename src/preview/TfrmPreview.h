#pragma once

// The enlarged preview window: one image of the file list or the selection
// list, large, with navigation through its list, zoom, quarter turns, and a
// list button that adds the image to the selection list or removes it from
// there. Made once at start and hidden, never destroyed, when closed.
//
// The main window's launcher (PreviewHost::ShowLargePreView) puts an image
// in through the methods under "Steps of the launcher". Pictures load off the
// interface thread, first at a scale that fits the view; the full resolution
// is decoded only when the zoom asks for more pixels. The files:
//   TfrmPreview.cpp          state, navigation, list button, turns, placing, closing
//   TfrmPreviewControls.cpp  toolbar, view and status bar, texts
//   TfrmPreviewZoom.cpp      loading into the view and the zoom controls

#include "PreviewHost.h"
#include "ZoomControl.h"

#include <QImage>
#include <QWidget>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QProgressBar;
class QToolBar;
class QToolButton;

namespace orlin {

class PreviewImageLoader;
class PreviewImageView;
class UiTexts;

class TfrmPreview : public QWidget {
    Q_OBJECT
public:
    explicit TfrmPreview(QWidget *parent = nullptr);
    ~TfrmPreview() override;

    // The main window's side; the window does nothing on its own without one.
    void setHost(PreviewHost *host) { host_ = host; }

    // --- The shown image ---
    ListSide listSide() const { return listSide_; }
    int ShownIndex() const { return shownIndex_; }
    const QString &ShownPath() const { return shownPath_; }
    // Degrees counter-clockwise from the file's stored pixels to the view.
    int ShownRotation() const { return shownRotation_; }
    // False until the launcher has loaded the first image.
    bool ImageLoaded() const { return imageLoaded_; }
    const ZoomControl &zoomControl() const { return zoom_; }

    // --- Steps of the launcher, in its order ---
    void setListSide(ListSide side, const QString &listButtonCaption);
    // Enables the navigation buttons for position index of a list of count items.
    void SetArrows(int index, int count);
    void setShownIndex(int index) { shownIndex_ = index; }
    // The caption becomes the file's name; ShownPath the path.
    void setShownPath(const QString &path);
    void setListButtonEnabled(bool enabled);
    void setShownRotation(int rotation) { shownRotation_ = ((rotation % 360) + 360) % 360; }
    void clearView();
    // Shows the window (placed as stored, or beside the main window) and
    // empties the status pane.
    void showForImage();
    // Loads ShownPath into the view off the interface thread. When it is in
    // (or found unreadable), the load rule of the zoom applies, ImageLoaded
    // becomes true, CheckZoom runs and imageShown() is emitted.
    void loadShown();
    // Decodes the neighbours of the shown image ahead, so a step shows at once.
    void prefetch(const QStringList &paths);
    // Decodes every picture at its full size, as a plain viewer would: for
    // benchmarks that compare with decoding at the view's scale.
    void setAlwaysDecodeFullSize(bool full) { alwaysFullSize_ = full; }

    // --- Handlers named as the controls they serve ---
    void mnuFirstClick(QAction *sender);  // mnuFirst, mnuPrevious, mnuNext, mnuLast
    void mnuListClick();
    void R1Click(QAction *sender);  // R2, R3, R4
    void IEN1Progress(int percent);
    void CheckZoom();
    void CB_ZoomSelect(int index);
    void btnZoomOutClick(QAction *sender);  // btnZoomOut, btnZoomIn
    void btnZoom100Click(QAction *sender);  // btnZoom100, btnAutoFit
    // Enter in the zoom box; false when the text was rejected.
    bool CB_ZoomEnter(const QString &text);

    void applyTexts(const UiTexts &texts);

signals:
    // The image asked for by loadShown() is in the view (or the view is
    // empty because the file is not a readable image).
    void imageShown();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();  // TfrmPreviewControls.cpp
    void placeWindow();
    void syncZoomControls();
    void showDecoded();
    void loadMorePixelsIfNeeded();
    QSize decodeBox(bool forZoom) const;
    void onLoaded(const QString &path, const QImage &image, QSize fullSize, bool readable);

    PreviewHost *host_ = nullptr;
    ListSide listSide_ = ListSide::Files;
    int shownIndex_ = -1;
    QString shownPath_;
    int shownRotation_ = 0;
    bool imageLoaded_ = false;
    ZoomControl zoom_;

    // The picture in the view: the decode as stored in the file (not turned),
    // and the picture's full size as stored.
    QImage decoded_;
    QSize decodedFullSize_;
    QString decodedPath_;
    bool loadRulePending_ = false;
    bool alwaysFullSize_ = false;  // the next delivery is a new image from the launcher

    // Controls (children of the window).
    QToolBar *toolbar_ = nullptr;
    QAction *mnuFirst_ = nullptr, *mnuPrevious_ = nullptr, *mnuNext_ = nullptr, *mnuLast_ = nullptr;
    QAction *btnZoomOut_ = nullptr, *btnZoomIn_ = nullptr, *btnZoom100_ = nullptr, *btnAutoFit_ = nullptr;
    QComboBox *CB_Zoom_ = nullptr;
    QAction *R2_ = nullptr, *R3_ = nullptr, *R4_ = nullptr;
    QAction *mnuList_ = nullptr;
    PreviewImageView *IEN1_ = nullptr;
    QProgressBar *RzProgr1_ = nullptr;
    QLabel *RzSP2_ = nullptr;
    QLabel *RzSP1_ = nullptr;
    std::unique_ptr<PreviewImageLoader> loader_;
};

}  // namespace orlin
