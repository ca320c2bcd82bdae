#include "PreviewImageView.h"

#include "generation/Rounding.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtMath>

#include <cmath>

namespace orlin {

namespace {

constexpr int kScrollStep = 20;

bool isThirtyTwoBit(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

int drawnSide(int full, double zoom)
{
    const double side = double(full) * zoom / 100.0;
    return side >= PreviewImageView::kMaxDrawnSide ? PreviewImageView::kMaxDrawnSide : roundHalfEven(side);
}

// Where the view's centre lies along one side of the drawn picture, as a
// fraction of it: the middle while the picture is centred.
double centreFraction(int scrollValue, int client, int drawn)
{
    return drawn <= client ? 0.5 : (scrollValue + client / 2.0) / drawn;
}

}  // namespace

PreviewImageView::PreviewImageView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    // Keys belong to the window (turning pages, zoom); the area would take
    // the arrow keys for scrolling.
    setFocusPolicy(Qt::NoFocus);
    viewport()->setMouseTracking(true);  // the pan cursor follows the mouse without a button held
    viewport()->setCursor(Qt::ArrowCursor);
    // The wheel does nothing over the picture, nor over the scroll bars.
    horizontalScrollBar()->installEventFilter(this);
    verticalScrollBar()->installEventFilter(this);
    horizontalScrollBar()->setSingleStep(kScrollStep);
    verticalScrollBar()->setSingleStep(kScrollStep);
}

void PreviewImageView::setImage(const QImage &image, QSize fullSize)
{
    if (image.isNull()) {
        clear();
        return;
    }
    const QSize full = fullSize.isEmpty() ? image.size() : fullSize;
    // A better decode of the same picture keeps the place the user scrolled
    // to; another picture starts at its top left corner.
    const bool samePicture = hasImage() && full == fullSize_;
    // The tile is cut from the pixels in place, which needs 32 bits a pixel.
    image_ = isThirtyTwoBit(image.format())
                 ? image
                 : image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                 : QImage::Format_RGB32);
    fullSize_ = full;
    dropTile();
    updateScrollBars();
    if (!samePicture) {
        horizontalScrollBar()->setValue(0);
        verticalScrollBar()->setValue(0);
    }
    viewport()->update();
}

void PreviewImageView::clear()
{
    image_ = QImage();
    fullSize_ = QSize();
    dropTile();
    updateScrollBars();
    viewport()->update();
}

QSize PreviewImageView::clientSize() const { return viewport()->size(); }

void PreviewImageView::setZoom(double percent)
{
    if (!std::isfinite(percent) || percent <= 0 || percent == zoom_)
        return;
    if (!hasImage()) {
        zoom_ = percent;
        return;
    }
    // The point of the picture at the middle of the view stays there.
    const QSize client = clientSize();
    const QSize before = drawnSize();
    const double fx = centreFraction(horizontalScrollBar()->value(), client.width(), before.width());
    const double fy = centreFraction(verticalScrollBar()->value(), client.height(), before.height());

    zoom_ = percent;
    dropTile();
    updateScrollBars();
    const QSize after = drawnSize();
    const QSize room = clientSize();  // the scroll bars may have come or gone
    horizontalScrollBar()->setValue(qRound(fx * after.width() - room.width() / 2.0));
    verticalScrollBar()->setValue(qRound(fy * after.height() - room.height() / 2.0));
    viewport()->update();
}

QSize PreviewImageView::drawnSize() const
{
    if (!hasImage())
        return {0, 0};
    return {drawnSide(fullSize_.width(), zoom_), drawnSide(fullSize_.height(), zoom_)};
}

QRect PreviewImageView::imageRect() const
{
    if (!hasImage())
        return {};
    const QSize drawn = drawnSize();
    const QSize client = clientSize();
    const int x =
        drawn.width() < client.width() ? (client.width() - drawn.width()) / 2 : -horizontalScrollBar()->value();
    const int y =
        drawn.height() < client.height() ? (client.height() - drawn.height()) / 2 : -verticalScrollBar()->value();
    return {QPoint(x, y), drawn};
}

void PreviewImageView::updateScrollBars()
{
    const QSize drawn = drawnSize();
    const QSize client = clientSize();
    horizontalScrollBar()->setPageStep(client.width());
    verticalScrollBar()->setPageStep(client.height());
    horizontalScrollBar()->setRange(0, qMax(0, drawn.width() - client.width()));
    verticalScrollBar()->setRange(0, qMax(0, drawn.height() - client.height()));
}

bool PreviewImageView::canPan() const
{
    const QSize drawn = drawnSize();
    const QSize client = clientSize();
    return drawn.width() > client.width() || drawn.height() > client.height();
}

void PreviewImageView::setCursorShape(Qt::CursorShape shape)
{
    if (cursorShape() != shape)
        viewport()->setCursor(shape);
}

Qt::CursorShape PreviewImageView::cursorShape() const { return viewport()->cursor().shape(); }

bool PreviewImageView::viewportEvent(QEvent *event)
{
    if (event->type() != QEvent::Resize)
        return QAbstractScrollArea::viewportEvent(event);
    updateScrollBars();
    const bool handled = QAbstractScrollArea::viewportEvent(event);
    emit clientResized(static_cast<QResizeEvent *>(event)->size());
    return handled;
}

bool PreviewImageView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel && (watched == horizontalScrollBar() || watched == verticalScrollBar()))
        return true;
    return QAbstractScrollArea::eventFilter(watched, event);
}

void PreviewImageView::paintEvent(QPaintEvent *)
{
    if (!hasImage())
        return;
    const QRect where = imageRect();
    // The visible part, in the drawn picture's own coordinates.
    const QRect visible = where.intersected(viewport()->rect()).translated(-where.topLeft());
    if (visible.isEmpty())
        return;
    if (tile_.isNull() || !tileRect_.contains(visible) || tile_.devicePixelRatio() != devicePixelRatioF())
        makeTile(wantedTile(visible));
    QPainter painter(viewport());
    painter.drawPixmap(where.topLeft() + tileRect_.topLeft(), tile_);
}

QRect PreviewImageView::wantedTile(const QRect &visible) const
{
    // Half a view on each side: scrolling by up to that redraws from the
    // tile, and a picture that is not much larger than the view is scaled
    // whole, once.
    const QSize client = clientSize();
    const int mx = client.width() / 2;
    const int my = client.height() / 2;
    return visible.adjusted(-mx, -my, mx, my).intersected(QRect(QPoint(0, 0), drawnSize()));
}

void PreviewImageView::makeTile(const QRect &tileRect)
{
    const qreal dpr = devicePixelRatioF();
    const QSize drawn = drawnSize();
    // Drawn pixels per pixel of the image at hand, which may be a scaled
    // decode of the full picture.
    const double sx = double(drawn.width()) / image_.width();
    const double sy = double(drawn.height()) / image_.height();

    // The image's pixels under the tile, and one more on each side that
    // smooth scaling reads at the tile's edges.
    const int left = qMax(0, int(std::floor(tileRect.left() / sx)) - 1);
    const int top = qMax(0, int(std::floor(tileRect.top() / sy)) - 1);
    const int right = qMin(image_.width(), int(std::ceil((tileRect.right() + 1) / sx)) + 1);
    const int bottom = qMin(image_.height(), int(std::ceil((tileRect.bottom() + 1) / sy)) + 1);
    // Read in place: a high zoom of a large picture needs a small part of it.
    QImage part(image_.constBits() + qsizetype(top) * image_.bytesPerLine() + qsizetype(left) * 4, right - left,
                bottom - top, image_.bytesPerLine(), image_.format());
    // Where that part lands in the tile, in device pixels.
    const QRectF target((left * sx - tileRect.left()) * dpr, (top * sy - tileRect.top()) * dpr,
                        (right - left) * sx * dpr, (bottom - top) * sy * dpr);
    if (target.width() < part.width() || target.height() < part.height()) {
        // Shrinking: the smooth scaler averages every pixel, where drawing
        // scaled would sample some and let fine detail shimmer.
        part = part.scaled(qMax(1, qRound(target.width())), qMax(1, qRound(target.height())), Qt::IgnoreAspectRatio,
                           Qt::SmoothTransformation);
    }

    QImage tile(qCeil(tileRect.width() * dpr), qCeil(tileRect.height() * dpr), QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    {
        QPainter painter(&tile);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, part);
    }
    tile.setDevicePixelRatio(dpr);
    tile_ = QPixmap::fromImage(std::move(tile));
    tileRect_ = tileRect;
}

void PreviewImageView::dropTile()
{
    tile_ = QPixmap();
    tileRect_ = QRect();
}

void PreviewImageView::scrollContentsBy(int dx, int dy)
{
    // A scroll moves the whole content alike, even with one side centred.
    viewport()->scroll(dx, dy);
}

void PreviewImageView::wheelEvent(QWheelEvent *event) { event->accept(); }

void PreviewImageView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    dragging_ = true;
    dragStart_ = event->position();
    scrollAtDragStart_ = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    if (cursorShape() == Qt::OpenHandCursor)
        setCursorShape(Qt::ClosedHandCursor);
    event->accept();
}

void PreviewImageView::mouseMoveEvent(QMouseEvent *event)
{
    const bool leftHeld = event->buttons().testFlag(Qt::LeftButton);
    if (dragging_ && leftHeld) {
        // The picture follows the mouse; the scroll bars' ranges stop it at
        // the edges, and a picture that fits does not move at all.
        const QPointF moved = event->position() - dragStart_;
        horizontalScrollBar()->setValue(scrollAtDragStart_.x() - qRound(moved.x()));
        verticalScrollBar()->setValue(scrollAtDragStart_.y() - qRound(moved.y()));
    } else if (!leftHeld) {
        dragging_ = false;  // the release happened elsewhere
        setCursorShape(canPan() ? Qt::OpenHandCursor : Qt::ArrowCursor);
    }
    event->accept();
}

void PreviewImageView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    dragging_ = false;
    if (cursorShape() == Qt::ClosedHandCursor)
        setCursorShape(Qt::OpenHandCursor);
    event->accept();
}

void PreviewImageView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Taken whatever the button: a double-click of another one means nothing
    // here and is not passed on to the window either.
    event->accept();
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

}  // namespace orlin
