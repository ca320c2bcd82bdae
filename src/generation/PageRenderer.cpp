#include "PageRenderer.h"

#include "PageFonts.h"
#include "Rounding.h"

#include <QPainter>

namespace orlin {

QString footerText()
{
    return QStringLiteral("This file has been created by Orlin Contact Sheet ") + QStringLiteral(ORLIN_WEB_ADDRESS);
}

namespace {

// A 1-pixel frame on the outermost pixels of rect.
void drawFrame(QPainter &p, const QRect &rect, QRgb colour)
{
    if (rect.isEmpty())
        return;
    const QColor c(colour);
    p.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), c);
    p.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), c);
    p.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), c);
    p.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), c);
}

// Text with its top-left corner at (x, y) on an opaque box of the text's
// extent, as the platform's opaque text output does.
void drawOpaqueText(QPainter &p, const QFont &font, const QFontMetrics &metrics, int x, int y, const QString &text,
                    QRgb foreground, QRgb background)
{
    if (text.isEmpty())
        return;
    p.fillRect(QRect(x, y, metrics.horizontalAdvance(text), textHeight(font)), QColor(background));
    p.setPen(QColor(foreground));
    p.drawText(x, y + textAscent(font), text);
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
    const QSize size = pageSize(geometry_, page);
    QImage image;
    try {
        image = QImage(size, QImage::Format_RGB32);
    } catch (const std::bad_alloc &) {
        return {};
    }
    if (image.isNull())
        return {};
    image.fill(toQRgb(settings_.BckgrCol));

    QPainter p(&image);
    p.setFont(headerFont_);
    const QString text = headerText(settings_.Headline, sheetName_, page, geometry_.pageCount);
    // A header wider than the page starts left of it and is cut on both sides.
    const int x = divTrunc(size.width() - headerMetrics_.horizontalAdvance(text), 2);
    drawOpaqueText(p, headerFont_, headerMetrics_, x, 4, text, toQRgb(settings_.FntCol), toQRgb(settings_.BckgrCol));
    return image;
}

QString PageRenderer::captionFor(const QString &fileName) const
{
    return shortenCaption(fileName, geometry_.cellSize - 2,
                          [this](const QString &t) { return captionMetrics_.horizontalAdvance(t); });
}

void PageRenderer::drawCell(QImage &page, int column, int row, const QImage &thumbnail, const QString &fileName) const
{
    const QRect cell = cellRect(geometry_, column, row);
    QPainter p(&page);
    p.fillRect(cell, QColor(toQRgb(settings_.CellCol)));

    if (!thumbnail.isNull()) {
        // The inner frame replaces the thumbnail's own outermost pixels.
        QImage framed = thumbnail.convertToFormat(QImage::Format_RGB32);
        {
            QPainter tp(&framed);
            drawFrame(tp, framed.rect(), toQRgb(settings_.InnerBorder));
        }
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(thumbnailOrigin(cell, framed.size()), framed);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    drawFrame(p, cell, toQRgb(settings_.OuterBorder));

    const QRect box = captionBox(cell);
    p.fillRect(box, QColor(toQRgb(settings_.FNBckgrCol)));
    drawFrame(p, box, toQRgb(settings_.OuterBorder));

    p.setFont(captionFont_);
    const QString caption = captionFor(fileName);
    const int w = captionMetrics_.horizontalAdvance(caption);
    const int x = cell.left() + divTrunc(geometry_.cellSize - w, 2);
    drawOpaqueText(p, captionFont_, captionMetrics_, x, cell.top() + geometry_.cellSize + 3, caption,
                   toQRgb(settings_.FNCol), toQRgb(settings_.FNBckgrCol));
}

void PageRenderer::drawFooter(QImage &page) const
{
    QPainter p(&page);
    p.setFont(captionFont_);
    const QString text = footerText();
    const int x = divTrunc(page.width() - captionMetrics_.horizontalAdvance(text), 2);
    drawOpaqueText(p, captionFont_, captionMetrics_, x, page.height() - 18, text, toQRgb(settings_.FntCol),
                   toQRgb(settings_.BckgrCol));
}

}  // namespace orlin
