#include "TfrmPreview.h"

#include "PreviewImageLoader.h"
#include "PreviewImageView.h"
#include "localization/MessageTable.h"
#include "platform/WindowRole.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QShowEvent>
#include <QToolBar>

namespace orlin {

namespace {

// The designed client area; the window is never made smaller.
constexpr int kDesignedClientWidth = 483;
constexpr int kDesignedClientHeight = 267;

}  // namespace

TfrmPreview::TfrmPreview(QWidget *parent)
    : QWidget(parent), loader_(std::make_unique<PreviewImageLoader>())
{
    setObjectName(QStringLiteral("TfrmPreview"));
    announceAsWindow(this);
    // A window of its own that stays above the others and blocks nothing.
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    setWindowTitle(englishText("msg_PrName"));
    buildControls();
    resize(kDesignedClientWidth, kDesignedClientHeight);
    setMinimumSize(kDesignedClientWidth, kDesignedClientHeight);

    for (QAction *a : {mnuFirst_, mnuPrevious_, mnuNext_, mnuLast_})
        connect(a, &QAction::triggered, this, [this, a] { mnuFirstClick(a); });
    for (QAction *a : {R2_, R3_, R4_})
        connect(a, &QAction::triggered, this, [this, a] { R1Click(a); });
    for (QAction *a : {btnZoomOut_, btnZoomIn_})
        connect(a, &QAction::triggered, this, [this, a] { btnZoomOutClick(a); });
    for (QAction *a : {btnZoom100_, btnAutoFit_})
        connect(a, &QAction::triggered, this, [this, a] { btnZoom100Click(a); });
    connect(mnuList_, &QAction::triggered, this, &TfrmPreview::mnuListClick);
    connect(CB_Zoom_, &QComboBox::activated, this, &TfrmPreview::CB_ZoomSelect);
    // Typed text unselects the box's item until Enter confirms it.
    connect(CB_Zoom_->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) { zoom_.editText(text); });
    connect(IEN1_, &PreviewImageView::doubleClicked, this, &QWidget::close);
    connect(IEN1_, &PreviewImageView::clientResized, this, [this](QSize client) {
        zoom_.setClientSize(client);
        CheckZoom();  // as the window's resize handler does
    });
    connect(loader_.get(), &PreviewImageLoader::progress, this, &TfrmPreview::IEN1Progress);
    connect(loader_.get(), &PreviewImageLoader::loaded, this,
            [this](const QString &path, const QImage &image, QSize fullSize, imageio::LoadStatus status) {
                const bool readable = !image.isNull() && status != imageio::LoadStatus::Failed &&
                                      status != imageio::LoadStatus::Unsupported;
                onLoaded(path, image, fullSize, readable);
            });

    // The zoom box lists the presets, none selected, until an image is in.
    syncZoomControls();
    btnAutoFit_->setEnabled(false);
}

TfrmPreview::~TfrmPreview() = default;

// --- Steps of the launcher ---

void TfrmPreview::setListSide(ListSide side, const QString &listButtonCaption)
{
    listSide_ = side;
    mnuList_->setText(listButtonCaption);
}

void TfrmPreview::SetArrows(int index, int count)
{
    const bool later = index + 1 < count;
    const bool earlier = index > 0;
    mnuNext_->setEnabled(later);
    mnuLast_->setEnabled(later);
    mnuFirst_->setEnabled(earlier);
    mnuPrevious_->setEnabled(earlier);
}

void TfrmPreview::setShownPath(const QString &path)
{
    shownPath_ = path;
    setWindowTitle(QFileInfo(path).fileName());
}

void TfrmPreview::setListButtonEnabled(bool enabled) { mnuList_->setEnabled(enabled); }

void TfrmPreview::clearView()
{
    decoded_ = QImage();
    decodedFullSize_ = QSize();
    decodedPath_.clear();
    IEN1_->clear();
    zoom_.setImageSize(QSize());
}

void TfrmPreview::showForImage()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    RzSP1_->clear();
}

void TfrmPreview::prefetch(const QStringList &paths) { loader_->prefetch(paths, decodeBox(false)); }

// --- Navigation, the list button, turns ---

void TfrmPreview::mnuFirstClick(QAction *sender)
{
    if (!host_)
        return;
    const int count = host_->listCount(listSide_);
    int index = shownIndex_;
    if (sender == mnuFirst_)
        index = 0;
    else if (sender == mnuPrevious_)
        index = shownIndex_ - 1;
    else if (sender == mnuNext_)
        index = shownIndex_ + 1;
    else if (sender == mnuLast_)
        index = count - 1;
    // The lists may have changed behind the window: a step that leads
    // outside the list as it is now does nothing.
    if (index < 0 || index >= count)
        return;
    shownIndex_ = index;
    host_->ShowLargePreView(listSide_, index);
    host_->selectOnly(listSide_, index);
}

void TfrmPreview::mnuListClick()
{
    if (!host_)
        return;
    if (listSide_ == ListSide::Files) {
        if (host_->addEnabled())
            host_->addToSelection(shownPath_, shownRotation_);
        return;
    }
    if (!host_->removeEnabled())
        return;
    const int count = host_->listCount(ListSide::Selection);
    if (shownIndex_ < 0 || shownIndex_ >= count)
        return;
    host_->removeFromSelection(shownIndex_);
    const int left = host_->listCount(ListSide::Selection);
    if (left == 0) {
        close();
        return;
    }
    const int index = std::min(shownIndex_, left - 1);
    host_->selectOnly(ListSide::Selection, index);
    host_->ShowLargePreView(ListSide::Selection, index);
}

void TfrmPreview::R1Click(QAction *sender)
{
    const int degrees = sender == R2_ ? 90 : sender == R3_ ? 180 : sender == R4_ ? 270 : 0;
    setShownRotation(shownRotation_ + degrees);
    showDecoded();
    CheckZoom();
    loadMorePixelsIfNeeded();
}

void TfrmPreview::IEN1Progress(int percent)
{
    if (percent < 100) {
        RzProgr1_->setValue(percent);
        RzProgr1_->show();
        RzSP2_->hide();
    } else {
        RzProgr1_->hide();
        RzSP2_->show();
    }
}

// --- Placing and closing ---

void TfrmPreview::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        placeWindow();
    QWidget::showEvent(event);
}

void TfrmPreview::placeWindow()
{
    if (!host_)
        return;
    const StoredWindowBounds stored = host_->storedPreviewBounds();
    const bool complete = stored.left != 0 && stored.top != 0 && stored.width != 0 && stored.height != 0;
    const QRect beside = host_->defaultPreviewGeometry();
    // Stored bounds are held to the screens as the main window's are; the
    // place beside the main window stands in when they leave nothing usable.
    const QRect bounds =
        complete ? restoredWindowBounds(stored, minimumSize(), frameMargins(*this), availableScreenAreas(), beside)
                 : beside;
    move(bounds.topLeft());
    resize(bounds.size().expandedTo(minimumSize()));
}

void TfrmPreview::closeEvent(QCloseEvent *event)
{
    // Hidden, not destroyed: the window keeps its state for the next image.
    if (host_)
        host_->storePreviewBounds(QRect(x(), y(), width(), height()));
    QWidget::closeEvent(event);
}

}  // namespace orlin
