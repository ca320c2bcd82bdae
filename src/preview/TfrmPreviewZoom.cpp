// Loading the shown image into the view and the zoom controls.
//
// The view is given a decode at the smallest scale that covers what it
// draws: the fitted size in fit mode, the zoomed size otherwise. A zoom that
// asks for more pixels than the decode holds loads the picture again at a
// larger scale, up to the full size. Zoom percentages always refer to the
// full size.

#include "PreviewImageLoader.h"
#include "PreviewImageView.h"
#include "TfrmPreview.h"
#include "imageio/ImageHeader.h"
#include "imageio/Transform.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <cmath>

namespace orlin {

namespace {

bool turnsSideways(int rotation) { return rotation % 180 == 90; }

// A box no picture exceeds: the decode is the full size.
constexpr int kFullSizeBox = 1 << 20;

}  // namespace

QSize TfrmPreview::decodeBox(bool forZoom) const
{
    if (alwaysFullSize_)
        return QSize(kFullSizeBox, kFullSizeBox);
    QSize client = IEN1_->clientSize().expandedTo(QSize(1, 1));
    if (turnsSideways(shownRotation_))
        client.transpose();
    if (!forZoom || zoom_.FitMode() || !decodedFullSize_.isValid())
        return client;
    // The zoomed size of the picture, as stored; never more than the full size.
    const double scale = zoom_.zoom() / 100.0;
    const QSize zoomed(int(std::ceil(decodedFullSize_.width() * scale)),
                       int(std::ceil(decodedFullSize_.height() * scale)));
    return zoomed.boundedTo(decodedFullSize_).expandedTo(QSize(1, 1));
}

void TfrmPreview::loadShown()
{
    zoom_.setClientSize(IEN1_->clientSize());
    // The picture's full size decides the scale to decode at before it is
    // decoded: with fit mode off the zoom of the last image carries over.
    const imageio::ImageHeader header = imageio::readImageHeader(shownPath_);
    decodedFullSize_ = QSize(header.width, header.height);
    loadRulePending_ = true;
    loader_->show(shownPath_, decodeBox(true));
}

void TfrmPreview::onLoaded(const QString &path, const QImage &image, QSize fullSize, bool readable)
{
    if (path != shownPath_)
        return;
    if (readable) {
        decoded_ = image;
        decodedFullSize_ = fullSize;
        decodedPath_ = path;
    } else {
        decoded_ = QImage();
        decodedFullSize_ = QSize();
        decodedPath_.clear();
    }
    showDecoded();
    if (loadRulePending_) {
        loadRulePending_ = false;
        zoom_.applyLoadRule();
        imageLoaded_ = true;
        zoom_.setImageLoaded();
        CheckZoom();
        emit imageShown();
    } else {
        CheckZoom();
    }
    loadMorePixelsIfNeeded();
}

void TfrmPreview::showDecoded()
{
    if (decoded_.isNull()) {
        IEN1_->clear();
        zoom_.setImageSize(QSize());
        return;
    }
    // Quarter turns are exact, so turning the decode is the same as
    // decoding the turned picture.
    const QImage turned = imageio::rotateCounterClockwise(decoded_, shownRotation_);
    const QSize full = turnsSideways(shownRotation_) ? decodedFullSize_.transposed() : decodedFullSize_;
    zoom_.setImageSize(full);
    IEN1_->setImage(turned, full);
}

void TfrmPreview::loadMorePixelsIfNeeded()
{
    if (decoded_.isNull() || decodedPath_ != shownPath_ || loadRulePending_)
        return;
    const QSize wanted = decodeBox(true);
    const bool short_ = decoded_.width() < wanted.width() || decoded_.height() < wanted.height();
    const bool canGrow = decoded_.width() < decodedFullSize_.width() || decoded_.height() < decodedFullSize_.height();
    if (short_ && canGrow && !zoom_.FitMode())
        loader_->show(shownPath_, wanted);
}

// --- The zoom controls ---

void TfrmPreview::CheckZoom()
{
    zoom_.CheckZoom();
    syncZoomControls();
    if (IEN1_->hasImage())
        IEN1_->setZoom(zoom_.zoom());
}

void TfrmPreview::syncZoomControls()
{
    {
        const QSignalBlocker quiet(CB_Zoom_);
        CB_Zoom_->clear();
        CB_Zoom_->addItems(zoom_.items());
        CB_Zoom_->setCurrentIndex(zoom_.selectedItem());
    }
    const ZoomButtons &b = zoom_.buttons();
    btnZoomOut_->setEnabled(b.zoomOut);
    btnZoomIn_->setEnabled(b.zoomIn);
    btnZoom100_->setEnabled(b.zoom100);
    btnAutoFit_->setEnabled(b.autoFit);
    CB_Zoom_->setEnabled(b.box);
}

void TfrmPreview::CB_ZoomSelect(int index)
{
    zoom_.CB_ZoomSelect(index);
    CheckZoom();
    loadMorePixelsIfNeeded();
}

void TfrmPreview::btnZoomOutClick(QAction *sender)
{
    zoom_.btnZoomOutClick(sender == btnZoomIn_);
    CheckZoom();
    loadMorePixelsIfNeeded();
}

void TfrmPreview::btnZoom100Click(QAction *sender)
{
    zoom_.btnZoom100Click(sender == btnAutoFit_);
    CheckZoom();
    loadMorePixelsIfNeeded();
}

bool TfrmPreview::CB_ZoomEnter(const QString &text)
{
    if (!zoom_.typed(text))
        return false;  // the typed text stays as it is
    CheckZoom();
    loadMorePixelsIfNeeded();
    return true;
}

bool TfrmPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != CB_Zoom_->lineEdit() || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        CB_ZoomEnter(CB_Zoom_->lineEdit()->text());
        return true;
    }
    // Only the characters of a percentage get into the box; keys that type
    // nothing (arrows, Delete) keep their editing role.
    const QString typed = key->text();
    if (!typed.isEmpty() && typed.at(0).isPrint() && !ZoomControl::acceptsKey(typed.at(0)))
        return true;
    return QWidget::eventFilter(watched, event);
}

}  // namespace orlin
