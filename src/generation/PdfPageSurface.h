#pragma once

// One page of a PDF document as it is drawn: rectangles and text become
// the page's content stream, each image is written to the document at
// once as a JPEG image object. Positions are page pixels; the stream
// scales them to points at 96 pixels per inch.

#include "PageSurface.h"

#include <QByteArray>
#include <QRawFont>

#include <set>

namespace orlin::pdf {

class PdfFonts;
class PdfObjectWriter;

class PdfPageSurface final : public PageSurface {
public:
    // jpegQuality: the images' JPEG quality, 1 to 100.
    PdfPageSurface(PdfObjectWriter &writer, PdfFonts &fonts, QSize size, int jpegQuality);

    QSize size() const override { return size_; }
    void fillRect(const QRect &rect, QRgb colour) override;
    void drawImage(QPoint origin, const QImage &image) override;
    void drawText(int x, int baseline, const QString &text, const QFont &font, QRgb colour) override;

    // The page's content stream, and the resource dictionary naming the
    // fonts and images it uses.
    const QByteArray &content() const { return content_; }
    QByteArray resources() const;

    // Why an image could not be put in the document; empty when all went in.
    const QString &error() const { return error_; }

private:
    // y of a point that lies y pixels below the page's top, measured up
    // from its bottom as PDF measures.
    double flipped(double y) const { return size_.height() - y; }
    void setFill(QRgb colour);
    void drawGlyphOutline(const QRawFont &font, quint32 glyph, QPointF origin);
    void drawDecoration(double x, double width, double centreY, double thickness);

    PdfObjectWriter &writer_;
    PdfFonts &fonts_;
    QSize size_;
    int quality_;
    QByteArray content_;
    std::set<int> fontsUsed_;
    std::set<int> imagesUsed_;
    QRgb fill_ = 0;
    bool fillSet_ = false;
    QString error_;
};

}  // namespace orlin::pdf
