/*
 * Draws the options dialog's example cell into a fixed-size RGB image. exampleGeometry places the
 * cell and the photograph from the cell size and the header height. drawLiveExample then paints,
 * in order, the background, centred header, cell block, scaled sample, caption box, outer and
 * inner frames and centred caption, each later part over the earlier ones. loadSample passes the
 * stored picture through an in-memory BMP.
 */
#include "LiveExample.h"

#include "generation/PageFonts.h"
#include "generation/Rounding.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QPainter>

namespace orlin {

namespace {

// A 1-pixel line or a filled block given by its two inclusive corners.
void fillInclusive(QPainter &p, int x0, int y0, int x1, int y1, Colour colour)
{
    // A QRect built from two points includes both of them, so equal x values give a one-pixel-wide
    // line.
    p.fillRect(QRect(QPoint(x0, y0), QPoint(x1, y1)), toQColor(colour));
}

// Text with its top-left corner at (x, y) on an opaque box of its extent.
void drawOpaqueText(QPainter &p, const QFont &font, int x, int y, const QString &text, Colour foreground,
                    Colour background)
{
    if (text.isEmpty())
        return;
    p.setFont(font);
    // The box is the text's advance wide and the font's text height tall from y; the baseline sits
    // at y plus the ascent.
    p.fillRect(QRect(x, y, QFontMetrics(font).horizontalAdvance(text), textHeight(font)), toQColor(background));
    p.setPen(toQColor(foreground));
    p.drawText(x, y + textAscent(font), text);
}

const QString kCaption = QStringLiteral("FILE.JPG");

}  // namespace

ExampleGeometry exampleGeometry(int th, int headerTextHeight)
{
    ExampleGeometry g{};
    // Centres the cell: with th = 150, x0 = 73 / 2 truncated = 36.
    g.x0 = divTrunc(kExampleWidth - th, 2);
    g.headerBand = headerTextHeight + 10;
    // With th = 150, photoHeight = 100 and photoTop = 25 + headerBand, which centres the
    // photograph vertically in the square.
    g.photoHeight = roundHalfEven(th / 1.5);
    g.photoTop = roundHalfEven((th - g.photoHeight) / 2.0) + g.headerBand;
    return g;
}

QFont exampleCaptionFont(int dpi)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    // The size never drops below one pixel, whatever pointsToPixels gives at a low dpi.
    font.setPixelSize(std::max(1, pointsToPixels(8, dpi)));
    return font;
}

ExampleDrawing drawLiveExample(const ExampleInput &in, const QImage &sample)
{
    const int th = in.cellSize;
    const ExampleGeometry g = exampleGeometry(th, textHeight(in.headerFont));
    const int hb = g.headerBand;

    QImage image(kExampleWidth, kExampleHeight, QImage::Format_RGB32);
    image.fill(toQRgb(in.background));
    QPainter p(&image);

    const int headerWidth = QFontMetrics(in.headerFont).horizontalAdvance(in.headerText);
    drawOpaqueText(p, in.headerFont, divTrunc(kExampleWidth - headerWidth, 2), 4, in.headerText, in.headerColour,
                   in.background);

    // The square and the caption strip below it.
    fillInclusive(p, g.x0, hb, g.x0 + th - 1, hb + th + 19, in.cell);

    // A null sample leaves the cell colour showing; any other is stretched to th by photoHeight,
    // ignoring its aspect ratio.
    if (!sample.isNull())
        p.drawImage(QPoint(g.x0, g.photoTop),
                    sample.scaled(th, g.photoHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));

    // Caption box with its four edges.
    const int boxTop = hb + th, boxBottom = hb + th + 19, right = g.x0 + th - 1;
    // The caption box is 20 rows tall, from hb + th to hb + th + 19, and it is filled before its
    // edges are drawn over it.
    fillInclusive(p, g.x0, boxTop, right, boxBottom, in.captionBox);
    fillInclusive(p, g.x0, boxTop, right, boxTop, in.outerBorder);
    fillInclusive(p, g.x0, boxBottom, right, boxBottom, in.outerBorder);
    fillInclusive(p, g.x0, boxTop, g.x0, boxBottom, in.outerBorder);
    fillInclusive(p, right, boxTop, right, boxBottom, in.outerBorder);

    // The square's frame; the caption box's top edge closes it below.
    fillInclusive(p, g.x0, hb, g.x0 + th - 2, hb, in.outerBorder);
    // The top edge stops at th - 2, and this right edge, starting at hb, supplies the corner
    // pixel.
    fillInclusive(p, right, hb, right, hb + th - 1, in.outerBorder);
    fillInclusive(p, g.x0, hb, g.x0, hb + th - 1, in.outerBorder);

    // Inner frame: one pixel inside the photograph's sides, one outside its
    // top and bottom.
    const int ix0 = g.x0 + 1, ix1 = g.x0 + th - 2, iy0 = g.photoTop - 1, iy1 = g.photoTop + g.photoHeight;
    // With th = 150 and headerBand 25, the inner frame runs from x 37 to 184 and from y 49 to 150,
    // around the 100-row photograph that starts at y 50.
    fillInclusive(p, ix0, iy0, ix1, iy0, in.innerBorder);
    fillInclusive(p, ix0, iy1, ix1, iy1, in.innerBorder);
    fillInclusive(p, ix0, iy0, ix0, iy1, in.innerBorder);
    fillInclusive(p, ix1, iy0, ix1, iy1, in.innerBorder);

    const QFont captionFont = exampleCaptionFont(logicalDpi());
    const int captionWidth = QFontMetrics(captionFont).horizontalAdvance(kCaption);
    // The caption is centred across the cell, 4 pixels below the box's top; a caption wider than
    // th gets a negative offset and starts left of the cell.
    drawOpaqueText(p, captionFont, g.x0 + divTrunc(th - captionWidth, 2), hb + th + 4, kCaption, in.captionText,
                   in.captionBox);
    p.end();
    return {image, hb};
}

QImage loadSample(const QImage &stored)
{
    QByteArray bytes;
    {
        QBuffer stream(&bytes);
        stream.open(QIODevice::WriteOnly);
        // If the save fails, the buffer stays empty and loadFromData leaves loaded null, which
        // drawLiveExample then skips.
        stored.save(&stream, "BMP");
    }
    QImage loaded;
    loaded.loadFromData(bytes);
    return loaded;
}

}  // namespace orlin
