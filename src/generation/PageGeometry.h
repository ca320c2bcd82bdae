#pragma once

// Where everything stands on a contact-sheet page. Pure arithmetic on the
// settings and a few text measures, so it can be checked against worked
// numbers without drawing anything.

#include "settings/SheetSettings.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

namespace orlin {

// The geometry that stays the same for every page of a run.
struct SheetGeometry {
    int cellSize = 0;     // M
    int columns = 0;      // C
    int rows = 0;         // R
    int headerBand = 0;   // header text height + 10
    int gridOffsetX = 0;  // 0 in fixed thumbnail size mode
    int gridOffsetY = 0;
    int fixedMode = FixedThumbnailSize;
    int pageWidth = 0;  // fixed image size mode: IWidth; else from the grid
    int fullPageHeight = 0;
    int entryCount = 0;
    int perPage = 0;    // C x R
    int pageCount = 0;  // ceil(entries / perPage)
};

// headerTextHeight: the height of the Headline template (as it stands) in
// the header font. settings must be sanitized.
SheetGeometry sheetGeometry(const SheetSettings &settings, int headerTextHeight, int entryCount);

// The size of page p (1-based). In fixed thumbnail size mode the last page is
// only as high as the rows it uses.
QSize pageSize(const SheetGeometry &g, int page);

// Cell square of column c and row r (both from 1).
QRect cellRect(const SheetGeometry &g, int column, int row);

// Top-left corner of a thumbnail of the given size within its cell: centred,
// an odd remainder going right or down.
QPoint thumbnailOrigin(const QRect &cell, QSize thumbnail);

// The caption box under a cell: 20 pixels high, its top row on the cell's
// last row.
QRect captionBox(const QRect &cell);

// Headline with "$n" replaced by the sheet name, then "$p" by the page
// number, then "$t" by the page count; case-sensitive, each over the result
// of the one before.
QString headerText(const QString &headline, const QString &sheetName, int page, int pageCount);

// The caption of a file name that must fit maxWidth: the whole name when it
// fits; otherwise ".." and the shortest tail of the name that fits, cutting
// from the start; if even one character does not fit, ".." and the last one.
QString shortenCaption(const QString &name, int maxWidth, const std::function<int(const QString &)> &widthOf);

// Overall progress of image i (0-based) of count: Round((i + 1) x 100 /
// count), with 100 shown as 99 while the run is still at work.
int overallPercent(int index, int count);

}  // namespace orlin
