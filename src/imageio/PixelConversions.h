#pragma once

// Pixel conversions the readers and writers share: byte orders of stored
// pixels, premultiplied alpha, and alpha channels that carry nothing. Kept
// in one place so that every format agrees on rounding and order.

#include <QImage>
#include <QRgb>

#include <algorithm>

namespace orlin::imageio::detail {

// Blue, green, red bytes, as BMP stores pixels, palette entries and RLE24
// triples, to an opaque pixel.
inline QRgb fromBgr(const uchar *bgr) { return qRgb(bgr[2], bgr[1], bgr[0]); }

// The pixel as blue, green, red bytes; alpha is dropped.
inline void toBgr(QRgb pixel, uchar *bgr)
{
    bgr[0] = uchar(qBlue(pixel));
    bgr[1] = uchar(qGreen(pixel));
    bgr[2] = uchar(qRed(pixel));
}

// Straight colour from premultiplied colour, rounded to nearest. Fully
// transparent and fully opaque pixels are left as they are.
inline QRgb unpremultiply(QRgb p)
{
    const int a = qAlpha(p);
    if (a == 0 || a == 255)
        return p;
    auto channel = [a](int c) { return std::min(255, (c * 255 + a / 2) / a); };
    return qRgba(channel(qRed(p)), channel(qGreen(p)), channel(qBlue(p)), a);
}

// Alpha values seen while decoding, to tell real transparency from an
// alpha byte or plane the writer left unused.
struct AlphaSeen {
    bool anyNonZero = false;
    bool anyBelowOpaque = false;

    void note(int alpha)
    {
        anyNonZero |= alpha != 0;
        anyBelowOpaque |= alpha != 255;
    }
};

// An ARGB32 image whose alpha is all zero (BGRX written as BGRA) or all
// opaque carries no transparency: it becomes opaque RGB32. Other images
// are left alone.
inline void settleAlpha(QImage &image, const AlphaSeen &seen)
{
    if (image.format() != QImage::Format_ARGB32 || (seen.anyNonZero && seen.anyBelowOpaque))
        return;
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] |= 0xFF000000u;
    }
    image.convertTo(QImage::Format_RGB32);
}

}  // namespace orlin::imageio::detail
