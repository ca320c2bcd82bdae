/*
 * Draws a page into a caller's QImage through one QPainter held for the surface's lifetime. Page
 * allocation reports failure as a null image rather than an exception.
 */
#include "RasterPageSurface.h"

#include <new>

namespace orlin {

QImage makeRasterPage(QSize size)
{
    // Catching bad_alloc turns a page too large to allocate into a null image the caller can test.
    try {
        return QImage(size, QImage::Format_RGB32);
    } catch (const std::bad_alloc &) {
        return {};
    }
}

RasterPageSurface::RasterPageSurface(QImage &image) : size_(image.size()), painter_(&image) {}

QSize RasterPageSurface::size() const { return size_; }

void RasterPageSurface::fillRect(const QRect &rect, QRgb colour) { painter_.fillRect(rect, QColor(colour)); }

void RasterPageSurface::drawImage(QPoint origin, const QImage &image)
{
    // Source mode copies the image's pixels, alpha included, instead of blending them; the mode is
    // restored so later fills and text blend normally.
    painter_.setCompositionMode(QPainter::CompositionMode_Source);
    painter_.drawImage(origin, image);
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void RasterPageSurface::drawText(int x, int baseline, const QString &text, const QFont &font, QRgb colour)
{
    painter_.setFont(font);
    painter_.setPen(QColor(colour));
    painter_.drawText(x, baseline, text);
}

}  // namespace orlin
