/*
 * Checks that good pictures come out the same whether or not damaged files share their run. It
 * writes three small pictures and gives the layout of the runs, both as orlin-sheet arguments and
 * as parsed settings. Any entry's cell is found by rebuilding the run's page geometry with a
 * PageRenderer. cellsThatDiffer matches entries by file name and takes the first matching cell of
 * the run of the good images alone as the reference. It then compares every matching cell of the
 * mixed run with it pixel for pixel, decoding each page file once.
 */
#include "GoodCells.h"

#include "cli/CliOptions.h"
#include "generation/PageFiles.h"
#include "generation/PageFonts.h"
#include "generation/PageGeometry.h"
#include "generation/PageRenderer.h"
#include "imageio/ImageWriter.h"
#include "support/TestImages.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMap>

#include <vector>

namespace orlin::robustness {

namespace {

// Where one entry's cell lies: the page file it is drawn on, and its rectangle in that page's
// pixels.
struct CellOnPage {
    QString pagePath;
    QRect rect;
};

CellOnPage cellAt(const WrittenSheet &sheet, int index)
{
    // The command line draws at the screen's resolution, which on the
    // offscreen platform both share.
    const PageRenderer renderer(sheet.settings, QString(), int(sheet.entries.size()), logicalDpi());
    const SheetGeometry &g = renderer.geometry();
    // Page numbers start at 1, as do the column and row passed to cellRect. With perPage 400 and
    // 20 columns, index 450 is cell 50 (from 0) of page 2, which is column 11 and row 3.
    const int onPage = index % g.perPage;
    return {pageFilePath(sheet.folder, index / g.perPage + 1, sheet.settings),
            cellRect(g, onPage % g.columns + 1, onPage / g.columns + 1)};
}

// Every index of the entries named fileName.
std::vector<int> indicesOf(const WrittenSheet &sheet, const QString &fileName)
{
    std::vector<int> found;
    for (size_t i = 0; i < sheet.entries.size(); ++i) {
        // Matches on fileName() alone, so every entry with that name is returned, in entry order,
        // and an absent name gives an empty list.
        if (sheet.entries[i].fileName() == fileName)
            found.push_back(int(i));
    }
    return found;
}

}  // namespace

QStringList writeGoodImages(const QString &folder)
{
    const QDir dir(folder);
    const QString png = dir.filePath(QStringLiteral("good-1.png"));
    // good-1.png is saved through QImage; the other two go through the program's own encoders, the
    // JPEG at quality 90.
    test::gradientImage(90, 60).save(png, "PNG");
    return {png,
            test::writeFile(folder, QStringLiteral("good-2.jpg"), imageio::encodeJpeg(test::gradientImage(60, 90), 90)),
            test::writeFile(folder, QStringLiteral("good-3.bmp"), imageio::encodeBmp(test::gradientImage(70, 70)))};
}

QStringList sheetToolLayout()
{
    return {"--format", "bmp", "--cell", "50", "--columns", "20", "--rows", "20", "--threads", "2"};
}

SheetSettings sheetLayoutSettings()
{
    // The output, name and input arguments only complete the command line, and only its settings
    // are kept. A failed parse falls back to default SheetSettings.
    const cli::ParseOutcome parsed = cli::parseCommandLine(QStringList{"orlin-sheet"} + sheetToolLayout() +
                                                           QStringList{"-o", "out", "-n", "name", "in"});
    return parsed.options ? parsed.options->settings : SheetSettings{};
}

QImage cellImage(const WrittenSheet &sheet, int index)
{
    const CellOnPage cell = cellAt(sheet, index);
    // Converting to RGB32 gives every cell one pixel format, whatever format the page decoded to,
    // so cells compare by pixel.
    return QImage(cell.pagePath).convertToFormat(QImage::Format_RGB32).copy(cell.rect);
}

QStringList cellsThatDiffer(const WrittenSheet &mixed, const WrittenSheet &alone, const QStringList &good)
{
    QStringList problems;
    QMap<QString, QImage> pages;
    // Decodes each page file at most once per call, keyed by path, because many cells share a
    // page.
    auto pageAt = [&pages](const QString &path) -> const QImage & {
        if (!pages.contains(path))
            pages.insert(path, QImage(path).convertToFormat(QImage::Format_RGB32));
        return pages[path];
    };
    for (const QString &path : good) {
        const QString name = QFileInfo(path).fileName();
        const std::vector<int> inMixed = indicesOf(mixed, name);
        const std::vector<int> inAlone = indicesOf(alone, name);
        // A name missing from either run is reported once, and none of its cells are compared.
        if (inMixed.empty() || inAlone.empty()) {
            problems << name + QStringLiteral(": not among the entries of both runs");
            continue;
        }
        // Only the first occurrence in the run alone is the reference; every occurrence in the
        // mixed run must equal it.
        const CellOnPage reference = cellAt(alone, inAlone.front());
        const QImage expected = pageAt(reference.pagePath).copy(reference.rect);
        for (int index : inMixed) {
            const CellOnPage cell = cellAt(mixed, index);
            // A null reference, as from a page that did not decode, counts as a difference for
            // every cell. Entry numbers in the messages start at 1.
            if (expected.isNull() || pageAt(cell.pagePath).copy(cell.rect) != expected)
                problems << QStringLiteral("%1 (entry %2): its cell on %3 differs from the run of the good images alone")
                                .arg(name)
                                .arg(index + 1)
                                .arg(QFileInfo(cell.pagePath).fileName());
        }
    }
    return problems;
}

}  // namespace orlin::robustness
