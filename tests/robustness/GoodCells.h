#pragma once

// Good images among damaged ones, and the check that each of them comes out
// on the pages exactly as in a run of the good images alone: a damaged file
// may cost its own cell, never a neighbour's.

#include "generation/SelectionEntry.h"
#include "settings/SheetSettings.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <vector>

namespace orlin::robustness {

// Three small readable pictures (PNG by Qt's writer, JPEG and BMP by the
// program's), written into folder; returns their paths.
QStringList writeGoodImages(const QString &folder);

// The layout of every run here: small cells, many to a page, and pages as
// BMP so that pixels compare exactly.
QStringList sheetToolLayout();    // as orlin-sheet arguments
SheetSettings sheetLayoutSettings();  // the same as settings

// A run as written: where its pages are and what they hold, in page order.
struct WrittenSheet {
    QString folder;
    SheetSettings settings;
    std::vector<SelectionEntry> entries;
};

// The pixels of the cell of entries[index] on its page.
QImage cellImage(const WrittenSheet &sheet, int index);

// The files of good whose cells differ between the two runs (or that the
// runs do not hold), each with the reason.
QStringList cellsThatDiffer(const WrittenSheet &mixed, const WrittenSheet &alone, const QStringList &good);

}  // namespace orlin::robustness
