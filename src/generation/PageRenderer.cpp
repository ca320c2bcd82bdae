/*
 * Draws pages for a run. The constructor fixes the fonts, their metrics and the sheet geometry
 * once, and later calls only read them. A page is drawn in order: drawPageStart fills the
 * background and centres the header (beginPage allocates a raster page and then calls it),
 * drawCell paints each cell, and drawFooter writes the credit line. The QImage overloads wrap the
 * page in a temporary RasterPageSurface and forward to the PageSurface versions, so both paths
 * draw the same pixels.
 */
#include "PageRenderer.h"

#include "PageFonts.h"
#include "RasterPageSurface.h"
#include "Rounding.h"

namespace orlin {

// The suffix is a build-time macro, so the text is the same on every page of every run.
QString footerText()
{
    return QStringLiteral("This file has been created by Orlin Contact Sheet ") + QStringLiteral(ORLIN_WEB_ADDRESS);
}

namespace {

// A 1-pixel frame on the outermost pixels of rect.
void drawFrame(PageSurface &surface, const QRect &rect, QRgb colour)
{
    if (rect.isEmpty())
        return;
    // Qt's bottom() and right() are the last pixel inside the rect, so a 10 x 10 rect at (0, 0)
    // gets rows 0 and 9 and columns 0 and 9. The corners are painted twice in the same colour.
    surface.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), colour);
    surface.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), colour);
    surface.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), colour);
    surface.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), colour);
}

// Text with its top-left corner at (x, y) on an opaque box of the text's
// extent, as the platform's opaque text output does.
void drawOpaqueText(PageSurface &surface, const QFont &font, const QFontMetrics &metrics, int x, int y,
                    const QString &text, QRgb foreground, QRgb background)
{
    // An empty line gets no background box either.
    if (text.isEmpty())
        return;
    // The box is exactly as wide as the text's advance and as high as the font's text height, so
    // the background behind the glyphs matches the extent the caller centred.
    surface.fillRect(QRect(x, y, metrics.horizontalAdvance(text), textHeight(font)), background);
    // drawText takes a baseline, so the top edge y is moved down by the ascent.
    surface.drawText(x, y + textAscent(font), text, font, foreground);
}

}  // namespace

PageRenderer::PageRenderer(const SheetSettings &settings, const QString &sheetName, int entryCount, int dpi)
    : settings_(settings),
      sheetName_(sheetName),
      headerFont_(orlin::headerFont(settings, dpi)),
      captionFont_(orlin::captionFont(dpi)),
      headerMetrics_(headerFont_),
      captionMetrics_(captionFont_)
{
    // The band is measured on the template as it stands, once per run.
    geometry_ = sheetGeometry(settings_, textHeight(headerFont_), entryCount);
}

QImage PageRenderer::beginPage(int page) const
{
    // The size comes from pageSize, so in fixed thumbnail size mode the last page may be shorter
    // than the others.
    QImage image = makeRasterPage(pageSize(geometry_, page));
    // A failed allocation returns a null image before any drawing, so callers must check isNull().
    if (image.isNull())
        return {};
    RasterPageSurface surface(image);
    drawPageStart(surface, page);
    return image;
}

void PageRenderer::drawPageStart(PageSurface &surface, int page) const
{
    const QSize size = surface.size();
    // The whole page, header band included, is cleared first, so every later fill paints over the
    // background.
    surface.fillRect(QRect(QPoint(0, 0), size), toQRgb(settings_.BckgrCol));
    // The text is filled in per page because the page number changes, while the band height was
    // measured once on the unfilled template.
    const QString text = headerText(settings_.Headline, sheetName_, page, geometry_.pageCount);
    // A header wider than the page starts left of it and is cut on both sides.
    const int x = divTrunc(size.width() - headerMetrics_.horizontalAdvance(text), 2);
    // The header's top edge sits 4 pixels below the page top, drawn opaque on the background
    // colour.
    drawOpaqueText(surface, headerFont_, headerMetrics_, x, 4, text, toQRgb(settings_.FntCol),
                   toQRgb(settings_.BckgrCol));
}

QString PageRenderer::captionFor(const QString &fileName) const
{
    // A caption must fit inside the cell minus its 1-pixel frame on each side, hence cellSize - 2.
    return shortenCaption(fileName, geometry_.cellSize - 2,
                          [this](const QString &t) { return captionMetrics_.horizontalAdvance(t); });
}

void PageRenderer::drawCell(QImage &page, int column, int row, const QImage &thumbnail, const QString &fileName) const
{
    RasterPageSurface surface(page);
    drawCell(surface, column, row, thumbnail, fileName);
}

void PageRenderer::drawCell(PageSurface &surface, int column, int row, const QImage &thumbnail,
                            const QString &fileName) const
{
    const QRect cell = cellRect(geometry_, column, row);
    // The cell square is filled first, so a missing or smaller thumbnail leaves the cell colour
    // around it.
    surface.fillRect(cell, toQRgb(settings_.CellCol));

    if (!thumbnail.isNull()) {
        // The conversion gives the RGB32 image that PageSurface::drawImage takes.
        const QImage opaque = thumbnail.convertToFormat(QImage::Format_RGB32);
        // For example, a 100-pixel cell and a thumbnail 91 wide leave 9 spare pixels: 4 go on the
        // left and 5 on the right.
        const QRect placed(thumbnailOrigin(cell, opaque.size()), opaque.size());
        surface.drawImage(placed.topLeft(), opaque);
        // The inner frame replaces the thumbnail's own outermost pixels.
        drawFrame(surface, placed, toQRgb(settings_.InnerBorder));
    }
    // The outer frame comes after the thumbnail, so a thumbnail as large as the cell loses its
    // edge pixels to the frame.
    drawFrame(surface, cell, toQRgb(settings_.OuterBorder));

    const QRect box = captionBox(cell);
    surface.fillRect(box, toQRgb(settings_.FNBckgrCol));
    // The caption box's top row is the cell's last row, so this frame's top line lies on the cell
    // frame's bottom line.
    drawFrame(surface, box, toQRgb(settings_.OuterBorder));

    const QString caption = captionFor(fileName);
    const int w = captionMetrics_.horizontalAdvance(caption);
    // The caption is centred like the header, and its top edge is 3 pixels below cellSize from the
    // cell top, within the caption box.
    const int x = cell.left() + divTrunc(geometry_.cellSize - w, 2);
    drawOpaqueText(surface, captionFont_, captionMetrics_, x, cell.top() + geometry_.cellSize + 3, caption,
                   toQRgb(settings_.FNCol), toQRgb(settings_.FNBckgrCol));
}

void PageRenderer::drawFooter(QImage &page) const
{
    RasterPageSurface surface(page);
    drawFooter(surface);
}

void PageRenderer::drawFooter(PageSurface &surface) const
{
    const QString text = footerText();
    const QSize size = surface.size();
    // The footer uses the caption font but the page's text and background colours, and its top
    // edge is 18 pixels above the bottom edge.
    const int x = divTrunc(size.width() - captionMetrics_.horizontalAdvance(text), 2);
    drawOpaqueText(surface, captionFont_, captionMetrics_, x, size.height() - 18, text, toQRgb(settings_.FntCol),
                   toQRgb(settings_.BckgrCol));
}

}  // namespace orlin
