#pragma once

// What a page is drawn on. The renderer says where everything goes in page
// pixels (origin top-left, y down); a surface turns that into pixels of an
// image or into objects of a document, so every output format shows the
// same page.

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRgb>
#include <QSize>
#include <QString>

namespace orlin {

class PageSurface {
public:
    virtual ~PageSurface() = default;

    // The page's size in pixels.
    virtual QSize size() const = 0;

    // An opaque rectangle of colour.
    virtual void fillRect(const QRect &rect, QRgb colour) = 0;

    // image (RGB32) with its top-left pixel at origin, replacing what lies
    // beneath it.
    virtual void drawImage(QPoint origin, const QImage &image) = 0;

    // One line of text in font and colour, starting at x on the baseline
    // y; characters the font lacks come from a fallback font, as on screen.
    // Nothing is drawn behind the glyphs.
    virtual void drawText(int x, int baseline, const QString &text, const QFont &font, QRgb colour) = 0;
};

}  // namespace orlin
