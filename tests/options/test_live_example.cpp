// The options dialog's example of one cell, drawn without the dialog: where
// its parts stand, what each colour reaches, the literal header, clipping to
// the example area, and the sample photograph.

#include "PixelProbes.h"
#include "generation/PageFonts.h"
#include "options/LiveExample.h"
#include "options/SampleLandscape.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace orlin;
using orlin::test::expectPixels;
using orlin::test::hex;

namespace {

// Colours that the sample photograph does not contain, so every part of the
// example can be told apart.
constexpr Colour kBackground = colourFromRgb(200, 0, 200);
constexpr Colour kCell = colourFromRgb(255, 0, 0);
constexpr Colour kCaptionBox = colourFromRgb(0, 255, 0);
constexpr Colour kCaptionText = colourFromRgb(0, 0, 255);
constexpr Colour kInner = colourFromRgb(255, 255, 0);
constexpr Colour kOuter = colourFromRgb(0, 255, 255);
constexpr Colour kHeader = colourFromRgb(255, 255, 255);

// Builds an input in which every part has its own colour from the constants above, so a pixel's
// colour tells which part drew it. Only the cell side and the header text vary between tests. The
// default header keeps its $ placeholders, which lets HeaderIsDrawnLiterallyAndCentred check that
// they are drawn as typed.
ExampleInput input(int cellSize, const QString &header = QStringLiteral("$n. Page $p of $t"))
{
    ExampleInput in;
    in.cellSize = cellSize;
    in.headerText = header;
    // Passing a fixed 96 here, where the dialog tests pass logicalDpi(), ties the font's pixel
    // height, and so the 29-row band the worked cases expect, to a set value instead of to the
    // screen.
    in.headerFont = headerFont(SheetSettings(), 96);  // Arial 12 bold: 19 pixels high
    in.headerColour = kHeader;
    in.background = kBackground;
    in.cell = kCell;
    in.captionBox = kCaptionBox;
    in.captionText = kCaptionText;
    in.innerBorder = kInner;
    in.outerBorder = kOuter;
    return in;
}

// The sample photograph goes through loadSample before drawing. LoadingThroughMemoryKeepsThePixels
// shows that this step leaves every pixel as it was.
ExampleDrawing draw(const ExampleInput &in) { return drawLiveExample(in, loadSample(sampleLandscape())); }

// The bounding box of the pixels in rows [top, bottom] that differ from colour.
QRect inkBounds(const QImage &image, int top, int bottom, QRgb colour)
{
    // A null QRect united with another gives the other, so bounds grows from nothing to the
    // smallest box around every differing pixel. It stays empty when every pixel in the rows
    // matches, which EmptyHeaderDrawsNothingButKeepsTheBand relies on. Both top and bottom are
    // included, so callers pass headerBand - 1 to scan just the band.
    QRect bounds;
    for (int y = top; y <= bottom; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != colour)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

}  // namespace

TEST(LiveExampleGeometry, WorkedCases)
{
    struct Case {
        // Each row is checked field by field: sh against photoHeight and sy against photoTop.
        int th, headerHeight, x0, band, sh, sy;
    } const cases[] = {
        {100, 19, 61, 29, 67, 45},      // Round(16.5) = 16: half to even
        {51, 19, 86, 29, 34, 8 + 29},   // Round(8.5) = 8
        {800, 19, -288, 29, 533, 134 + 29},
        {150, 0, 36, 10, 100, 25 + 10},
    };
    // x0 is (223 - th) / 2 with C++ truncation: 123 / 2 = 61 for th 100, 172 / 2 = 86 for 51, and
    // -577 / 2 = -288 for 800, a cell wider than the example that starts left of it. The band is
    // the header height plus 10: 29 for a 19-pixel header and 10 for none. The cases write each sy
    // as an offset plus that band.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "th " << c.th);
        // The geometry depends only on the side and the header height, so these cases need neither
        // a font nor a drawing.
        const ExampleGeometry g = exampleGeometry(c.th, c.headerHeight);
        EXPECT_EQ(g.x0, c.x0);
        EXPECT_EQ(g.headerBand, c.band);
        EXPECT_EQ(g.photoHeight, c.sh);
        EXPECT_EQ(g.photoTop, c.sy);
    }
}

TEST(LiveExampleDrawing, CellOfSide100StandsWhereWorkedOut)
{
    const ExampleDrawing d = draw(input(100));
    ASSERT_EQ(d.headerBand, 29);
    // The image keeps the 223 by 246 size of the dialog's example label whatever the cell side;
    // LargeCellIsCutToTheExampleArea asserts the same for side 800.
    ASSERT_EQ(d.image.size(), QSize(223, 246));
    // Cell x 61..160, y 29..148; square 29..128; photo 45..111 with the inner
    // frame on rows 44 and 112 and columns 62 and 159; caption box 129..148.
    expectPixels(d.image, {
                              {60, 29, toQRgb(kBackground)},
                              {161, 60, toQRgb(kBackground)},
                              {110, 149, toQRgb(kBackground)},
                              {61, 29, toQRgb(kOuter)},   // top left
                              {159, 29, toQRgb(kOuter)},  // top edge ends one short ...
                              {160, 29, toQRgb(kOuter)},  // ... where the right edge starts
                              {61, 128, toQRgb(kOuter)},
                              {160, 128, toQRgb(kOuter)},
                              {62, 30, toQRgb(kCell)},
                              {110, 43, toQRgb(kCell)},
                              {110, 113, toQRgb(kCell)},
                              {159, 128, toQRgb(kCell)},
                              {62, 44, toQRgb(kInner)},
                              {159, 112, toQRgb(kInner)},
                              {62, 80, toQRgb(kInner)},
                              {159, 80, toQRgb(kInner)},
                              {110, 44, toQRgb(kInner)},
                              {110, 129, toQRgb(kOuter)},  // caption box edges
                              {110, 148, toQRgb(kOuter)},
                              {61, 140, toQRgb(kOuter)},
                              {160, 140, toQRgb(kOuter)},
                              {62, 130, toQRgb(kCaptionBox)},
                              {159, 147, toQRgb(kCaptionBox)},
                          });
    // The photograph fills rows 45..111 between the inner frame's sides.
    const std::set<QRgb> parts{toQRgb(kBackground), toQRgb(kCell), toQRgb(kCaptionBox), toQRgb(kInner),
                               toQRgb(kOuter)};
    // The five part colours were picked to be absent from the photograph, so any other colour here
    // must come from it. The points lie near the photo's top-left, top middle, bottom-right and
    // centre.
    for (const QPoint p : {QPoint(63, 45), QPoint(110, 45), QPoint(158, 111), QPoint(110, 78)}) {
        SCOPED_TRACE(testing::Message() << p.x() << "," << p.y());
        EXPECT_EQ(parts.count(d.image.pixel(p)), 0u) << hex(d.image.pixel(p));
    }
    // "FILE.JPG" inside the box, its line starting at y 133.
    const QRect caption = inkBounds(d.image.copy(62, 130, 98, 18), 0, 17, toQRgb(kCaptionBox));
    ASSERT_FALSE(caption.isEmpty());
    // The text's ink must lie between the line's start at row 133 and the box's last inside row,
    // 147.
    EXPECT_GE(caption.top() + 130, 133);
    EXPECT_LE(caption.bottom() + 130, 147);
}

TEST(LiveExampleDrawing, HeaderIsDrawnLiterallyAndCentred)
{
    const ExampleInput in = input(100);
    const ExampleDrawing d = draw(in);
    const int width = QFontMetrics(in.headerFont).horizontalAdvance(in.headerText);
    // x is where a line of that width starts when centred in the 223-pixel image, measured with
    // the font the drawing uses, so text drawn with its placeholders replaced would land outside
    // these bounds.
    const int x = (223 - width) / 2;
    const QRect ink = inkBounds(d.image, 0, d.headerBand - 1, toQRgb(kBackground));
    ASSERT_FALSE(ink.isEmpty());
    // The ink of "$n. Page $p of $t" as typed: a replaced text would have a
    // different width.
    EXPECT_GE(ink.left(), x);
    // The slack of up to 2 pixels on the left and 3 on the right leaves room for the first and
    // last glyphs, whose ink need not reach the ends of their advance.
    EXPECT_LE(ink.left(), x + 2);
    EXPECT_LE(ink.right(), x + width);
    EXPECT_GE(ink.right(), x + width - 3);
    // Vertically the ink stays in rows 4..22, the 19 rows of the line starting at row 4 of the
    // band.
    EXPECT_GE(ink.top(), 4);
    EXPECT_LE(ink.bottom(), 4 + 19 - 1);
}

TEST(LiveExampleDrawing, EmptyHeaderDrawsNothingButKeepsTheBand)
{
    const ExampleDrawing d = draw(input(100, QString()));
    // The band comes from the font alone, so an empty header still takes textHeight + 10 rows and
    // the cell does not move up; input(100) supplies the same font as the drawn input.
    EXPECT_EQ(d.headerBand, textHeight(input(100).headerFont) + 10);
    EXPECT_TRUE(inkBounds(d.image, 0, d.headerBand - 1, toQRgb(kBackground)).isEmpty());
}

TEST(LiveExampleDrawing, LargeCellIsCutToTheExampleArea)
{
    // th 800: x0 = -288, so only the cell's middle columns show; the photo
    // starts at 163 and the caption box lies below the area.
    const ExampleDrawing d = draw(input(800));
    ASSERT_EQ(d.image.size(), QSize(223, 246));
    // Columns 0, 111 and 222 are the image's left edge, middle and right edge. At side 800 all
    // three fall inside the cell, so each shows the outer frame on row 29, cell colour down to row
    // 161, and the inner frame on row 162, just above the photo's top at 134 + 29 = 163.
    for (int x : {0, 111, 222}) {
        SCOPED_TRACE(testing::Message() << "column " << x);
        expectPixels(d.image, {{x, 28, toQRgb(kBackground)},
                               {x, 29, toQRgb(kOuter)},
                               {x, 30, toQRgb(kCell)},
                               {x, 161, toQRgb(kCell)},
                               {x, 162, toQRgb(kInner)}});
        // Row 245 lies far inside the photo, which starts at 163 and is 533 rows high, so it must
        // show the photograph rather than flat cell colour.
        EXPECT_NE(hex(d.image.pixel(x, 245)), hex(toQRgb(kCell)));
    }
}

TEST(LiveExampleDrawing, WideHeaderIsCutOnBothSides)
{
    // Sixty W's are far wider than 223 pixels, so centred text overruns both edges and clipping
    // leaves ink in the first and the last column.
    const ExampleDrawing d = draw(input(100, QString(60, QLatin1Char('W'))));
    const QRect ink = inkBounds(d.image, 0, d.headerBand - 1, toQRgb(kBackground));
    EXPECT_EQ(ink.left(), 0);
    EXPECT_EQ(ink.right(), 222);
}

TEST(LiveExampleDrawing, EachColourReachesOnlyItsParts)
{
    // The predicates rebuild each part's pixels from the geometry for side 100. The cell's right
    // column is x0 + 99, and the caption box spans rows 129..148, as in
    // CellOfSide100StandsWhereWorkedOut.
    const ExampleGeometry g = exampleGeometry(100, 19);
    const int right = g.x0 + 99, boxTop = 129, boxBottom = 148;
    auto onInnerFrame = [&](int x, int y) {
        // The inner frame lies one pixel outside the photo: rows photoTop - 1 and photoTop +
        // photoHeight, and columns x0 + 1 and right - 1. For side 100 that gives rows 44 and 112
        // and columns 62 and 159.
        const bool rows = (y == g.photoTop - 1 || y == g.photoTop + g.photoHeight) && x >= g.x0 + 1 && x <= right - 1;
        const bool sides = (x == g.x0 + 1 || x == right - 1) && y >= g.photoTop - 1 && y <= g.photoTop + g.photoHeight;
        return rows || sides;
    };
    auto onOuterFrame = [&](int x, int y) {
        // The outer frame is the cell's outline plus the caption box's top row 129. Its rows and
        // columns count only inside the cell's bounds.
        const bool inCell = x >= g.x0 && x <= right && y >= 29 && y <= boxBottom;
        return inCell && (x == g.x0 || x == right || y == 29 || y == boxTop || y == boxBottom);
    };
    // Caption text may change only the box's strict interior, so its frame rows and columns stay
    // in the outer colour.
    auto inCaptionBox = [&](int x, int y) { return x > g.x0 && x < right && y > boxTop && y < boxBottom; };

    struct Case {
        const char *name;
        // A pointer to one of ExampleInput's colour members lets a single loop recolour a
        // different part in each case, through changed.*c.colour.
        Colour ExampleInput::*colour;
        std::function<bool(int, int)> mayChange;
    } const cases[] = {
        {"inner border", &ExampleInput::innerBorder, onInnerFrame},
        {"outer border", &ExampleInput::outerBorder, onOuterFrame},
        {"caption text", &ExampleInput::captionText, inCaptionBox},
    };
    // The reference is drawn once. Each case sets one colour to a value none of the constants
    // above uses and compares every pixel, so a change outside the case's predicate shows that
    // colour reaching another part.
    const ExampleDrawing before = draw(input(100));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExampleInput changed = input(100);
        changed.*c.colour = colourFromRgb(10, 20, 30);
        const ExampleDrawing after = draw(changed);
        int changedPixels = 0;
        for (int y = 0; y < 246; ++y)
            for (int x = 0; x < 223; ++x)
                if (before.image.pixel(x, y) != after.image.pixel(x, y)) {
                    ++changedPixels;
                    EXPECT_TRUE(c.mayChange(x, y)) << x << "," << y;
                }
        // At least one pixel must change, so a predicate cannot pass just because the colour went
        // unused.
        EXPECT_GT(changedPixels, 0);
    }
}

TEST(LiveExampleSample, SmallDeterministicLandscapeIn256Colours)
{
    const QImage sample = sampleLandscape();
    ASSERT_EQ(sample.size(), QSize(98, 65));
    // An indexed image holds at most 256 palette entries, so the format itself bounds the colour
    // count.
    EXPECT_EQ(sample.format(), QImage::Format_Indexed8);
    EXPECT_LE(sample.colorCount(), 256);
    EXPECT_GT(sample.colorCount(), 64);  // a picture, not a few flat areas
    // Comparing with a second call shows that the landscape comes out the same every time.
    EXPECT_EQ(sample, sampleLandscape());
    // Sky above: bluer than red.
    EXPECT_GT(qBlue(sample.pixel(5, 2)), qRed(sample.pixel(5, 2)));
}

TEST(LiveExampleSample, LoadingThroughMemoryKeepsThePixels)
{
    const QImage stored = sampleLandscape();
    // Every pixel must come back equal, so any lossy step in loadSample fails this test.
    const QImage loaded = loadSample(stored);
    ASSERT_EQ(loaded.size(), stored.size());
    for (int y = 0; y < stored.height(); ++y)
        for (int x = 0; x < stored.width(); ++x)
            ASSERT_EQ(loaded.pixel(x, y), stored.pixel(x, y)) << x << "," << y;
}

TEST(LiveExampleSample, MedianCutKeepsFewColoursExactly)
{
    QImage image(4, 1, QImage::Format_RGB32);
    // Four pixels with only three distinct colours, one of them repeated. With a budget of 256,
    // median cut must give a palette of exactly those three and map each pixel back to its own
    // colour, with no averaging.
    const QRgb colours[] = {qRgb(1, 2, 3), qRgb(200, 10, 10), qRgb(1, 2, 3), qRgb(9, 250, 9)};
    for (int x = 0; x < 4; ++x)
        image.setPixel(x, 0, colours[x]);
    const QImage quantised = quantiseMedianCut(image, 256);
    EXPECT_EQ(quantised.colorCount(), 3);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(quantised.pixel(x, 0), colours[x]);
}
