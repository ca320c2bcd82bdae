/*
 * Lays out contact-sheet pages. sheetGeometry fixes the cell size, grid, header band and page size
 * once from the settings and the entry count. The other functions derive from that result each
 * page's size, each cell's rectangle, where a thumbnail sits in its cell and its caption box. Each
 * cell takes its size plus 10 pixels across and 30 down, the 30 leaving room for its caption. The
 * file also fills header placeholders, shortens captions from the left and turns a position into a
 * percentage.
 */
#include "PageGeometry.h"

#include "Rounding.h"

#include <algorithm>

namespace orlin {

SheetGeometry sheetGeometry(const SheetSettings &s, int headerTextHeight, int entryCount)
{
    SheetGeometry g;
    g.cellSize = s.MaxTh;
    g.columns = s.ColumnsNr;
    g.rows = s.RowsNr;
    g.headerBand = headerTextHeight + 10;
    g.fixedMode = s.Fixed;
    g.entryCount = std::max(0, entryCount);
    g.perPage = g.columns * g.rows;
    // Division rounded up: 25 entries at 4x3 = 12 per page give 3 pages. No cells per page gives 0
    // pages.
    g.pageCount = g.perPage > 0 ? (g.entryCount + g.perPage - 1) / g.perPage : 0;

    const int m = g.cellSize;
    if (s.Fixed == FixedImageSize) {
        // Centre the grid (first cell's left edge to last cell's right edge,
        // first cell's top to last caption's bottom), but never above the
        // header band or left of the 10-pixel margin.
        const int a = s.IWidth - g.columns * (m + 10) + 10;
        // With IWidth 1000 and 4 cells of 200: a = 1000 - 840 + 10 = 170, offset Round(75) = 75.
        // The first cell starts at 85 and the last ends at 915, leaving 85 on each side.
        const int b = s.IHeight - g.rows * (m + 30) + 10;
        g.gridOffsetX = std::max(0, roundHalfEven(a / 2.0 - 10));
        g.gridOffsetY = std::max(0, roundHalfEven(b / 2.0 - g.headerBand));
        g.pageWidth = s.IWidth;
        g.fullPageHeight = s.IHeight;
    } else {
        // Free-size pages fit the grid: 4 columns of 200 give 4*210 + 10 = 850 pixels.
        g.pageWidth = g.columns * (m + 10) + 10;
        g.fullPageHeight = g.rows * (m + 30) + g.headerBand + 10;
    }
    return g;
}

QSize pageSize(const SheetGeometry &g, int page)
{
    // Pages are numbered from 1, so each page before the last is full height, and fixed-size pages
    // always are.
    if (g.fixedMode == FixedImageSize || page < g.pageCount)
        return {g.pageWidth, g.fullPageHeight};
    // For example, 25 entries at 12 per page leave 1 on page 3; with 4 columns that is 1 row, so
    // the page is one row of cells high plus the header band and margin.
    const int onLastPage = g.entryCount - g.perPage * (g.pageCount - 1);
    const int rowsUsed = onLastPage / g.columns + (onLastPage % g.columns != 0 ? 1 : 0);
    return {g.pageWidth, rowsUsed * (g.cellSize + 30) + g.headerBand + 10};
}

QRect cellRect(const SheetGeometry &g, int column, int row)
{
    const int m = g.cellSize;
    // Column and row count from 1.
    const int left = (column - 1) * (m + 10) + 10 + g.gridOffsetX;
    const int top = (row - 1) * (m + 30) + g.headerBand + g.gridOffsetY;
    return {left, top, m, m};
}

QPoint thumbnailOrigin(const QRect &cell, QSize thumbnail)
{
    const int m = cell.width();
    // Truncation puts an odd spare pixel on the right or bottom: a 151-wide thumbnail in a 200
    // cell starts 24 in (49 / 2).
    const int dx = thumbnail.width() < m ? divTrunc(m - thumbnail.width(), 2) : 0;
    const int dy = thumbnail.height() < m ? divTrunc(m - thumbnail.height(), 2) : 0;
    return {cell.left() + dx, cell.top() + dy};
}

// The caption starts on the cell's last row of pixels and is 20 high.
QRect captionBox(const QRect &cell) { return {cell.left(), cell.top() + cell.height() - 1, cell.width(), 20}; }

QString headerText(const QString &headline, const QString &sheetName, int page, int pageCount)
{
    QString text = headline;
    // Each occurrence is replaced, case-sensitively, in the order $n, $p, $t.
    text.replace(QLatin1String("$n"), sheetName, Qt::CaseSensitive);
    text.replace(QLatin1String("$p"), QString::number(page), Qt::CaseSensitive);
    text.replace(QLatin1String("$t"), QString::number(pageCount), Qt::CaseSensitive);
    return text;
}

QString shortenCaption(const QString &name, int maxWidth, const std::function<int(const QString &)> &widthOf)
{
    if (widthOf(name) <= maxWidth)
        return name;
    QString candidate;
    // Leading characters are dropped one at a time behind "..", and the first candidate that fits
    // is returned, so the end of the name survives.
    for (qsizetype k = 1; k < name.size(); ++k) {
        candidate = QLatin1String("..") + name.mid(k);
        if (widthOf(candidate) <= maxWidth)
            return candidate;
    }
    // Even ".." and the last character are too wide: draw that anyway.
    return QLatin1String("..") + name.right(1);
}

int overallPercent(int index, int count)
{
    if (count <= 0)
        return 0;
    const qint64 percent = roundHalfEvenRatio(qint64(index + 1) * 100, count);
    // Capped at 99 so that 100 appears only once the work is done: item 10 of 10 rounds to 100 and
    // shows 99, and item 1 of 3 shows 33.
    return percent >= 100 ? 99 : int(percent);
}

}  // namespace orlin
