#pragma once

// The picture area of the enlarged preview window (IEN1): one image at a
// zoom, centred while it is smaller than the area, scrolled with the bars or
// by dragging while it is larger.

#include <QAbstractScrollArea>
#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QRect>
#include <QSize>

namespace orlin {

// The zoom is in percent of the picture's full size, not of the pixels it is
// given: the loader may hand over a scaled decode holding fewer pixels, and it
// shows at the same size as the full one would. Scaling for display is smooth
// and only the visible part (with a margin for scrolling) is ever scaled, so
// a high zoom of a large picture costs no more memory than a small one. The
// mouse wheel does nothing; the area takes no keyboard focus, so keys reach
// the window.
class PreviewImageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PreviewImageView(QWidget *parent = nullptr);

    // image is already turned as it should show; fullSize is the picture's
    // full size in the same orientation (invalid: image's own size). A null
    // image empties the view, as clear() does.
    void setImage(const QImage &image, QSize fullSize);
    void clear();
    bool hasImage() const { return !image_.isNull(); }
    // The picture's full size; 0 x 0 without an image.
    QSize fullSize() const { return hasImage() ? fullSize_ : QSize(0, 0); }
    // The viewport's size: the room the picture has once the scroll bars
    // are placed.
    QSize clientSize() const;

    // Percent of the full size. A value that is not a positive number is
    // ignored. The zoom is kept when the image changes.
    void setZoom(double percent);
    double zoom() const { return zoom_; }

    // Round(fullSize x zoom / 100) on each side, at most kMaxDrawnSide; 0 x 0
    // without an image.
    QSize drawnSize() const;
    // Where the picture stands in viewport coordinates at the present
    // scroll position; empty without an image.
    QRect imageRect() const;

    // Keeps scroll positions and the scroll bars' ranges in int with room to spare.
    static constexpr int kMaxDrawnSide = 1 << 24;

signals:
    // The left button was double-clicked on the picture area.
    void doubleClicked();
    // The viewport changed size (the window, or a scroll bar coming or going).
    void clientResized(QSize size);

protected:
    bool viewportEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void updateScrollBars();
    // True when the drawn picture is wider or taller than the viewport.
    bool canPan() const;
    void setCursorShape(Qt::CursorShape shape);
    Qt::CursorShape cursorShape() const;
    // The part of the drawn picture (in its own coordinates) to keep scaled:
    // what shows plus a margin on every side.
    QRect wantedTile(const QRect &visible) const;
    void makeTile(const QRect &tileRect);
    void dropTile();

    QImage image_;
    QSize fullSize_;
    double zoom_ = 100.0;

    // The scaled part of the picture last drawn, and where it lies in the
    // drawn picture's coordinates; made again only when the zoom or the
    // image changes, or scrolling leaves it.
    QPixmap tile_;
    QRect tileRect_;

    bool dragging_ = false;
    QPointF dragStart_;
    QPoint scrollAtDragStart_;
};

}  // namespace orlin
