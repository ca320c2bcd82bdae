#pragma once

// A page drawn into a QImage with QPainter: the pixels of the image formats
// (JPEG, BMP, PNG) and of the options dialog's example.

#include "PageSurface.h"

#include <QPainter>

namespace orlin {

// A blank page of size pixels, RGB32. Null when it cannot be allocated.
QImage makeRasterPage(QSize size);

class RasterPageSurface final : public PageSurface {
public:
    // Draws on image, which must outlive the surface; the painting is
    // complete once the surface is gone.
    explicit RasterPageSurface(QImage &image);

    QSize size() const override;
    void fillRect(const QRect &rect, QRgb colour) override;
    void drawImage(QPoint origin, const QImage &image) override;
    void drawText(int x, int baseline, const QString &text, const QFont &font, QRgb colour) override;

private:
    QSize size_;
    QPainter painter_;
};

}  // namespace orlin
