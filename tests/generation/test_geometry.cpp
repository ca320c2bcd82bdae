// Page geometry against worked numbers: page sizes in both modes, grid
// offsets with halves to even, fitted sizes, centring, captions, header
// text, file names and the run's overall percent.

#include "generation/FitGeometry.h"
#include "generation/PageFiles.h"
#include "generation/PageGeometry.h"
#include "generation/Rounding.h"

#include <gtest/gtest.h>

using namespace orlin;

// Only exact halves go to the even neighbour, so 2.4999 gives 2 and 2.5001 gives 3. The ratio form
// rounds 25 / 2 = 12.5 to 12 and 7 / 2 = 3.5 to 4, while divTrunc cuts -3.5 toward zero, to -3.
TEST(Rounding, HalvesGoToTheEvenNeighbour)
{
    const struct {
        double value;
        int rounded;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-4.0, -4}, {2.4999, 2}, {2.5001, 3}};
    for (const auto &c : cases)
        EXPECT_EQ(roundHalfEven(c.value), c.rounded) << c.value;
    EXPECT_EQ(roundHalfEvenRatio(25, 2), 12);
    EXPECT_EQ(roundHalfEvenRatio(-25, 2), -12);
    EXPECT_EQ(roundHalfEvenRatio(7, 2), 4);
    EXPECT_EQ(divTrunc(-7, 2), -3);
}

namespace {

// Settings for mode fixed, thumbnail size m, c columns by r rows, on an iw by ih page; every other
// field keeps its SheetSettings default.
SheetSettings grid(int fixed, int m, int c, int r, int iw = 560, int ih = 1340)
{
    SheetSettings s;
    s.Fixed = fixed;
    s.MaxTh = m;
    s.ColumnsNr = c;
    s.RowsNr = r;
    s.IWidth = iw;
    s.IHeight = ih;
    return s;
}

}  // namespace

// In thumbnail mode a page is columns × (M + 10) + 10 wide and rows used × (M + 30) + band + 10
// high. For example, 57 entries on 5 × 10 pages leave 7 for page 2, which is two rows: 2 × 180 +
// 29 + 10 = 399. The page count is entries over cells, rounded up.
TEST(PageGeometry, PageSizesInBothModes)
{
    const struct {
        const char *name;
        SheetSettings settings;
        int headerHeight;
        int entries;
        int page;
        QSize size;
        int pageCount;
    } cases[] = {
        {"thumbnail mode, full page", grid(2, 150, 5, 10), 19, 57, 1, {810, 1839}, 2},
        {"thumbnail mode, last page of 7", grid(2, 150, 5, 10), 19, 57, 2, {810, 399}, 2},
        {"thumbnail mode, exactly one page", grid(2, 150, 5, 10), 19, 50, 1, {810, 1839}, 1},
        {"thumbnail mode, one more than a page", grid(2, 150, 5, 10), 19, 51, 2, {810, 219}, 2},
        {"thumbnail mode, one entry", grid(2, 100, 4, 3), 19, 1, 1, {450, 169}, 1},
        {"image mode keeps every page's size", grid(1, 100, 4, 10), 19, 41, 2, {560, 1340}, 2},
        // Fixed = 2 ignores IWidth and IHeight whatever they hold.
        {"thumbnail mode ignores IWidth", grid(2, 150, 5, 10, 9999, 1), 19, 10, 1, {810, 399}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const SheetGeometry g = sheetGeometry(c.settings, c.headerHeight, c.entries);
        EXPECT_EQ(g.headerBand, c.headerHeight + 10);
        EXPECT_EQ(g.pageCount, c.pageCount);
        EXPECT_EQ(pageSize(g, c.page), c.size);
    }
}

// From the cases, a is the page width less columns × (M + 10), plus 10, and the X offset is a / 2
// − 10, rounded half to even and held at 0 or more. With 233 wide this is 233 − 220 + 10 = 23,
// then 11.5 − 10 = 1.5, giving 2. b and the Y offset work the same way with rows × (M + 30) and
// the 29 band.
TEST(PageGeometry, GridOffsetsCentreWithHalvesToEven)
{
    const struct {
        const char *name;
        SheetSettings settings;
        int offsetX, offsetY;
    } cases[] = {
        // a = 130, Round(55) = 55; b = 50, Round(25 - 29) = -4 becomes 0.
        {"default page, 4 x 10 of 100", grid(1, 100, 4, 10), 55, 0},
        {"a = 23 gives Round(1.5) = 2", grid(1, 100, 2, 2, 233, 313), 2, 2},  // b = 63: Round(2.5) = 2
        {"a = 21 gives Round(0.5) = 0", grid(1, 100, 2, 2, 231, 315), 0, 4},  // b = 65: Round(3.5) = 4
        {"grid wider than the page", grid(1, 800, 20, 20, 50, 50), 0, 0},
        {"thumbnail mode has none", grid(2, 100, 2, 2, 2000, 2000), 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const SheetGeometry g = sheetGeometry(c.settings, 19, 10);
        EXPECT_EQ(g.gridOffsetX, c.offsetX);
        EXPECT_EQ(g.gridOffsetY, c.offsetY);
    }
}

TEST(PageGeometry, CellsCaptionsAndThumbnailPlacement)
{
    const SheetGeometry g = sheetGeometry(grid(1, 100, 4, 10), 19, 40);
    // Cell (1, 1) starts at margin 10 plus offset 55, and at band 29 plus offset 0. Each column
    // adds M + 10 and each row M + 30.
    EXPECT_EQ(cellRect(g, 1, 1), QRect(65, 29, 100, 100));
    EXPECT_EQ(cellRect(g, 3, 2), QRect(65 + 220, 29 + 130, 100, 100));
    // The caption box starts on the cell's last row, 29 + 149 = 178, and is 20 rows high.
    EXPECT_EQ(captionBox(QRect(10, 29, 150, 150)), QRect(10, 178, 150, 20));

    // The origin is the cell corner plus half the leftover space, cut down: 150 − 101 = 49 gives
    // 24, so the odd pixel goes right and below.
    const QRect cell(10, 29, 150, 150);
    const struct {
        QSize thumb;
        QPoint origin;
    } cases[] = {
        {{148, 148}, {11, 30}},  // one pixel in: the two frames lie side by side
        {{100, 60}, {35, 74}},   // small image centred, not enlarged
        {{101, 61}, {34, 73}},   // odd remainder: extra pixel right and below
        {{148, 111}, {11, 48}},
        {{150, 150}, {10, 29}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(thumbnailOrigin(cell, c.thumb), c.origin) << c.thumb.width() << "x" << c.thumb.height();
}

// Both sides scale by box over the larger source side and round half to even: 3000 × 148 / 4000 =
// 111, and 148 × 148 / 149 = 147.01 gives 147. A source that already fits comes back unchanged.
TEST(FitIntoBox, ShrinksKeepingAspectAndNeverEnlarges)
{
    const struct {
        QSize source;
        int box;
        QSize fitted;
    } cases[] = {
        {{4000, 3000}, 148, {148, 111}},
        {{3000, 4000}, 148, {111, 148}},
        {{100, 60}, 148, {100, 60}},    // small images keep their size
        {{148, 300}, 148, {73, 148}},   // only the height exceeds the box
        {{1000, 1000}, 148, {148, 148}},
        {{148, 148}, 148, {148, 148}},
        {{149, 148}, 148, {148, 147}},
        {{5, 256}, 128, {2, 128}},      // 2.5 goes to 2
        {{7, 256}, 128, {4, 128}},      // 3.5 goes to 4
        {{1, 10000}, 148, {1, 148}},    // a side rounding to 0 keeps the source's length
        {{10000, 1}, 148, {148, 1}},
        {{0, 50}, 148, {0, 50}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(fitIntoBox(c.source, c.box, c.box), c.fitted)
            << c.source.width() << "x" << c.source.height() << " in " << c.box;
    }
}

// Only lowercase $n, $p and $t are replaced, so "$$n" keeps its first "$" and gives "$x".
TEST(HeaderText, ReplacesNameThenPageThenTotal)
{
    EXPECT_EQ(headerText("$n. Page $p of $t", "Holiday", 3, 12), QStringLiteral("Holiday. Page 3 of 12"));
    // The name is replaced first, so "$p" and "$t" inside it are replaced too.
    EXPECT_EQ(headerText("$n. Page $p of $t", "A$pB$t", 3, 12), QStringLiteral("A3B12. Page 3 of 12"));
    EXPECT_EQ(headerText("$N $P $T $$n", "x", 1, 2), QStringLiteral("$N $P $T $x"));
    EXPECT_EQ(headerText("", "x", 1, 2), QString());
}

// A caption that is too wide becomes ".." plus the longest tail that fits: ".." and the last 35
// characters make 37 × 4 = 148. Even when ".." alone is too wide, one last character stays.
TEST(CaptionShortening, FitsExactlyOrCutsFromTheStart)
{
    const auto fourPerChar = [](const QString &t) { return int(t.size()) * 4; };
    const QString fits = QString(33, QLatin1Char('a')) + QStringLiteral(".jpg");  // 37 chars = 148
    EXPECT_EQ(shortenCaption(fits, 148, fourPerChar), fits);
    const QString wider = QStringLiteral("b") + fits;                               // 152
    EXPECT_EQ(shortenCaption(wider, 148, fourPerChar), QStringLiteral("..") + fits.right(35));
    EXPECT_EQ(shortenCaption(QStringLiteral("abc.jpg"), 4, fourPerChar), QStringLiteral("..g"));
}

// Page numbers carry no padding, and the extension follows OutputFormat; default settings give
// .jpg.
TEST(PageFiles, NamesHaveNoLeadingZeros)
{
    SheetSettings s;
    EXPECT_EQ(pageFileName(1, s), QStringLiteral("index1.jpg"));
    EXPECT_EQ(pageFileName(12, s), QStringLiteral("index12.jpg"));
    s.OutputFormat = OutputBmp;
    EXPECT_EQ(pageFileName(3, s), QStringLiteral("index3.bmp"));
    EXPECT_EQ(pageFilePath(QStringLiteral("/x/Sheet/"), 2, s), QStringLiteral("/x/Sheet/index2.bmp"));
    s.OutputFormat = OutputPng;
    EXPECT_EQ(pageFileName(7, s), QStringLiteral("index7.png"));
    // One document holds every page of a PDF sheet.
    s.OutputFormat = OutputPdf;
    EXPECT_EQ(pageFileName(1, s), QStringLiteral("index.pdf"));
    EXPECT_EQ(pageFilePath(QStringLiteral("/x/Sheet/"), 3, s), QStringLiteral("/x/Sheet/index.pdf"));
}

// The percent is (index + 1) × 100 / count, rounded half to even and held at 99. So 2 of 8 is
// 37.5, giving 38, 0 of 200 is 0.5, giving 0, and 0 of 1 would be 100.
TEST(OverallPercent, RoundsHalvesToEvenAndHoldsBelowOneHundred)
{
    const struct {
        int index, count, percent;
    } cases[] = {{0, 1, 99}, {0, 8, 12}, {2, 8, 38}, {0, 3, 33}, {0, 200, 0}, {1, 200, 1}, {199, 200, 99}, {5, 8, 75}};
    for (const auto &c : cases)
        EXPECT_EQ(overallPercent(c.index, c.count), c.percent) << c.index << " of " << c.count;
}
