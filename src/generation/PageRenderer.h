#pragma once

// Draws contact-sheet pages: background and header, cells with their framed
// thumbnails and captions, and the footer line. One renderer serves a whole
// run; it holds the fonts and geometry that stay the same for every page.
// It draws through a PageSurface, so an image page and a document page are
// the same drawing; the QImage forms draw on a raster page.

#include "PageGeometry.h"
#include "PageSurface.h"
#include "settings/SheetSettings.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QString>

namespace orlin {

// The footer line of every page: credit and the maker's web address.
QString footerText();

class PageRenderer {
public:
    // settings must be sanitized. dpi turns font points into pixels.
    PageRenderer(const SheetSettings &settings, const QString &sheetName, int entryCount, int dpi);

    const SheetGeometry &geometry() const { return geometry_; }
    const QFont &headerFont() const { return headerFont_; }
    const QFont &captionFont() const { return captionFont_; }

    // A new page p (1-based) of its size, filled with the background, with
    // its header drawn. Null when the page cannot be allocated.
    QImage beginPage(int page) const;
    // The same on a surface of page p's size (pageSize()).
    void drawPageStart(PageSurface &surface, int page) const;

    // Draws the cell of column c, row r: the square, the thumbnail framed and
    // centred, the outer frames and the caption of fileName.
    void drawCell(QImage &page, int column, int row, const QImage &thumbnail, const QString &fileName) const;
    void drawCell(PageSurface &surface, int column, int row, const QImage &thumbnail, const QString &fileName) const;

    // Draws the footer line centred at the bottom of the page.
    void drawFooter(QImage &page) const;
    void drawFooter(PageSurface &surface) const;

    // The caption text actually drawn for a file name in a cell.
    QString captionFor(const QString &fileName) const;

private:
    SheetSettings settings_;
    QString sheetName_;
    QFont headerFont_;
    QFont captionFont_;
    QFontMetrics headerMetrics_;
    QFontMetrics captionMetrics_;
    SheetGeometry geometry_;
};

}  // namespace orlin
