/*
 * Builds one PDF page by appending operators to content_ in page pixels, flipping y because PDF
 * measures up from the bottom. Each image is JPEG-encoded and written through the shared
 * PdfObjectWriter at once as its own object. Text asks PdfFonts for a face, advances and resource
 * names. The faces and image objects used are collected in sets so that resources() can name them.
 * The caller reads content() and resources() after the last drawing call, since both grow with
 * each one.
 */
#include "PdfPageSurface.h"

#include "PdfFonts.h"
#include "PdfObjectWriter.h"
#include "PdfSyntax.h"
#include "TextGlyphs.h"
#include "imageio/ImageWriter.h"

#include <QFontMetricsF>
#include <QPainterPath>

#include <cmath>

namespace orlin::pdf {

namespace {

// 96 pixels per inch on a page of 72 points per inch.
constexpr double kPointsPerPixel = 72.0 / 96.0;

// Joins the values with single spaces, each spelled by number(): {0.75, 0, 12} gives "0.75 0 12".
QByteArray numbers(std::initializer_list<double> values)
{
    QByteArray out;
    for (const double v : values) {
        if (!out.isEmpty())
            out += ' ';
        out += number(v);
    }
    return out;
}

}  // namespace

PdfPageSurface::PdfPageSurface(PdfObjectWriter &writer, PdfFonts &fonts, QSize size, int jpegQuality)
    : writer_(writer),
      fonts_(fonts),
      size_(size),
      quality_(jpegQuality)
{
    // From here on the stream speaks in page pixels.
    content_ = numbers({kPointsPerPixel, 0, 0, kPointsPerPixel, 0, 0}) + " cm\n";
}

void PdfPageSurface::setFill(QRgb colour)
{
    // Skips a repeated rg operator; fillSet_ is needed because fill_ starts as 0, which is itself
    // a colour value.
    if (fillSet_ && fill_ == colour)
        return;
    // Alpha is dropped and each channel becomes a fraction: 0xFF8040 gives "1 0.502 0.251 rg".
    content_ += numbers({qRed(colour) / 255.0, qGreen(colour) / 255.0, qBlue(colour) / 255.0}) + " rg\n";
    fill_ = colour;
    fillSet_ = true;
}

void PdfPageSurface::fillRect(const QRect &rect, QRgb colour)
{
    if (rect.isEmpty())
        return;
    setFill(colour);
    // A PDF rectangle starts at its lower-left corner, so y is the flipped bottom edge: on a
    // 1000-pixel page, a rect at y 10 of height 20 starts at 970.
    content_ +=
        numbers({double(rect.x()), flipped(rect.y() + rect.height()), double(rect.width()), double(rect.height())}) +
        " re f\n";
}

void PdfPageSurface::drawImage(QPoint origin, const QImage &image)
{
    // Once the document writer has failed, no further objects are made; null images are ignored.
    if (image.isNull() || writer_.failed())
        return;
    const QByteArray jpeg = imageio::encodeJpeg(image, quality_);
    if (jpeg.isEmpty()) {
        // Only the first encoding failure is kept, and the image is left out of the page.
        if (error_.isEmpty())
            error_ = QStringLiteral("an image of %1 x %2 pixels could not be encoded as JPEG")
                         .arg(image.width())
                         .arg(image.height());
        return;
    }
    // The object is written right away rather than at the page's end, and its number doubles as
    // the resource name /I<number>.
    const int object = writer_.newObject();
    writer_.writeStream(object,
                        "/Type /XObject /Subtype /Image /Width " + QByteArray::number(image.width()) + " /Height " +
                            QByteArray::number(image.height()) +
                            " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
                        jpeg);
    imagesUsed_.insert(object);
    // An image is painted into a unit square, so the matrix scales it to width by height pixels
    // and moves it to its flipped bottom-left corner; q and Q confine that matrix to this image.
    content_ += "q " +
                numbers({double(image.width()), 0, 0, double(image.height()), double(origin.x()),
                         flipped(origin.y() + image.height())}) +
                " cm /I" + QByteArray::number(object) + " Do Q\n";
}

void PdfPageSurface::drawText(int x, int baseline, const QString &text, const QFont &font, QRgb colour)
{
    // Glyph positions are relative to (x, baseline); each glyph carries its own raw font, which
    // may differ from font.
    const PlacedText placed = placeGlyphs(text, font);
    setFill(colour);

    // Runs of glyphs of one font, each shown with one TJ whose adjustments
    // put every glyph where the layout put it.
    size_t i = 0;
    // Each pass takes the longest run from i that shares first's y and font, and emits one BT to
    // ET block for it.
    while (i < placed.glyphs.size()) {
        const PlacedGlyph &first = placed.glyphs[i];
        const int face = fonts_.fontFor(first.font);
        const double size = first.font.pixelSize();
        const bool embedded = fonts_.embedded(face);
        fontsUsed_.insert(face);
        const double y = first.position.y();
        QByteArray shown;
        double pen = first.position.x();
        size_t end = i;
        for (; end < placed.glyphs.size(); ++end) {
            const PlacedGlyph &g = placed.glyphs[end];
            if (g.position.y() != y || !(g.font == first.font))
                break;
            // TJ numbers are thousandths of the font size and are subtracted from the pen: at size
            // 20, a glyph 2 pixels right of the pen gets -100.
            if (size > 0 && std::abs(g.position.x() - pen) > 1e-4)
                shown += ' ' + number((pen - g.position.x()) * 1000.0 / size) + ' ';
            shown += '<' + hex4(g.glyph) + '>';
            // The value from useGlyph() is used as the advance in thousandths of the size, so pen
            // follows where PDF leaves its own pen after this glyph.
            pen = g.position.x() + fonts_.useGlyph(face, g.font, g.glyph, g.text) * size / 1000.0;
            if (!embedded)
                drawGlyphOutline(g.font, g.glyph, QPointF(x + g.position.x(), baseline + g.position.y()));
        }
        // A face that is not embedded is drawn above as outlines; its text
        // goes on top invisibly (render mode 3) to be found and copied.
        content_ += "BT /" + fonts_.resourceName(face) + ' ' + number(size) + " Tf" + (embedded ? "" : " 3 Tr") + ' ' +
                    numbers({1, 0, 0, 1, x + first.position.x(), flipped(baseline + y)}) + " Tm [" + shown + "] TJ" +
                    (embedded ? "" : " 0 Tr") + " ET\n";
        i = end;
    }

    // Underline and strike-out as QPainter draws them: lines of the font's
    // thickness across the text's advance.
    if ((font.underline() || font.strikeOut()) && placed.width > 0) {
        const QFontMetricsF metrics(font);
        // Lines are at least one pixel thick, even when the metrics give less.
        const double thickness = std::max(1.0, metrics.lineWidth());
        // Both ends are floored to whole pixels: x 10 with a width of 45.6 gives a line starting
        // at 10 that is 45 wide.
        const double left = std::floor(double(x));
        const double width = std::floor(x + placed.width) - left;
        if (font.underline())
            drawDecoration(left, width, baseline + std::ceil(metrics.underlinePos()) + 0.5, thickness);
        if (font.strikeOut())
            drawDecoration(left, width, baseline - metrics.strikeOutPos() + 0.5, thickness);
    }
}

void PdfPageSurface::drawDecoration(double x, double width, double centreY, double thickness)
{
    // The band's lower edge is centreY plus half the thickness, which flipped becomes the
    // rectangle's PDF origin.
    content_ += numbers({x, flipped(centreY + thickness / 2), width, thickness}) + " re f\n";
}

void PdfPageSurface::drawGlyphOutline(const QRawFont &font, quint32 glyph, QPointF origin)
{
    // Translating to the absolute origin lets every path point be flipped like any other page
    // coordinate.
    const QPainterPath path = font.pathForGlyph(glyph).translated(origin);
    if (path.isEmpty())
        return;
    QByteArray ops;
    for (int e = 0; e < path.elementCount(); ++e) {
        const QPainterPath::Element element = path.elementAt(e);
        switch (element.type) {
        case QPainterPath::MoveToElement: ops += numbers({element.x, flipped(element.y)}) + " m\n"; break;
        case QPainterPath::LineToElement: ops += numbers({element.x, flipped(element.y)}) + " l\n"; break;
        case QPainterPath::CurveToElement: {
            // A curve's two control points follow as CurveToDataElements.
            if (e + 2 >= path.elementCount())
                break;
            const QPainterPath::Element c2 = path.elementAt(e + 1);
            const QPainterPath::Element to = path.elementAt(e + 2);
            ops += numbers({element.x, flipped(element.y), c2.x, flipped(c2.y), to.x, flipped(to.y)}) + " c\n";
            // Skips the two data elements already used as the second control point and end point.
            e += 2;
            break;
        }
        case QPainterPath::CurveToDataElement: break;
        }
    }
    // The path's fill rule picks nonzero f or even-odd f*, so the outline fills as Qt fills it.
    content_ += ops + (path.fillRule() == Qt::WindingFill ? "f\n" : "f*\n");
}

// Each face maps its resource name to the PdfFonts object, and each image maps /I<n> to object n,
// in ascending order from the sets. Empty sections are left out, so a page with neither gives "<<
// >>".
QByteArray PdfPageSurface::resources() const
{
    QByteArray fonts;
    for (const int face : fontsUsed_)
        fonts += " /" + fonts_.resourceName(face) + ' ' + QByteArray::number(fonts_.objectNumber(face)) + " 0 R";
    QByteArray images;
    for (const int object : imagesUsed_)
        images += " /I" + QByteArray::number(object) + ' ' + QByteArray::number(object) + " 0 R";
    QByteArray dictionary = "<<";
    if (!fonts.isEmpty())
        dictionary += " /Font <<" + fonts + " >>";
    if (!images.isEmpty())
        dictionary += " /XObject <<" + images + " >>";
    return dictionary + " >>";
}

}  // namespace orlin::pdf
