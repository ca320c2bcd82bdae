// A rendered page checked pixel by pixel at the computed coordinates:
// background, cell squares, both frames, thumbnails, caption boxes, empty
// cells, header and footer.

#include "generation/PageFonts.h"
#include "generation/PageRenderer.h"

#include <QFontInfo>
#include <QFontMetrics>

#include <gtest/gtest.h>

using namespace orlin;

namespace {

// Distinct colours for every role so each pixel tells who drew it.
SheetSettings testSettings()
{
    SheetSettings s;
    s.InnerBorder = colourFromRgb(255, 0, 0);
    s.OuterBorder = colourFromRgb(0, 255, 0);
    s.BckgrCol = colourFromRgb(0, 0, 255);
    s.CellCol = colourFromRgb(255, 255, 0);
    s.FNBckgrCol = colourFromRgb(0, 255, 255);
    s.FNCol = colourFromRgb(0, 0, 0);
    s.FntCol = colourFromRgb(255, 255, 255);
    // A 150 thumbnail on 3 × 2 cells makes the page 3 × 160 + 10 wide and 2 × 180 + band + 10
    // high.
    s.MaxTh = 150;
    s.ColumnsNr = 3;
    s.RowsNr = 2;
    return s;
}

// A one-colour RGB32 image, so every pixel a drawn thumbnail leaves is known.
QImage solid(int w, int h, QRgb c)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    return image;
}

}  // namespace

// Members start in declaration order: s is set before the renderer is built from it, and g then
// refers to that renderer's geometry. The 5 entries fit one 3 × 2 page.
class PageRender : public ::testing::Test {
protected:
    SheetSettings s = testSettings();
    PageRenderer renderer{s, QStringLiteral("Sheet"), 5, 96};
    const SheetGeometry &g = renderer.geometry();
};

TEST_F(PageRender, HeaderBandFollowsTheHeaderFont)
{
    EXPECT_EQ(g.headerBand, textHeight(headerFont(s, 96)) + 10);
    // 8 points at 96 dpi are 10.67 pixels, which becomes 11; 9 points at 120 dpi are exactly 15.
    EXPECT_EQ(pointsToPixels(12, 96), 16);
    EXPECT_EQ(pointsToPixels(8, 96), 11);
    EXPECT_EQ(pointsToPixels(9, 120), 15);
}

// Arial (or its metric twin Liberation Sans) 12 points bold at 96 dpi is
// 15 + 4 pixels high, so the default band is 29, as on the platform the
// sheets were first drawn on.
TEST(PageFonts, DefaultHeaderBandIs29WithArialMetrics)
{
    const QFont font = headerFont(SheetSettings(), 96);
    const QString family = QFontInfo(font).family();
    // Other faces have other heights, so the numbers below hold only for these two families.
    if (family != QLatin1String("Arial") && family != QLatin1String("Liberation Sans"))
        GTEST_SKIP() << "no Arial-compatible font installed, got " << family.toStdString();
    EXPECT_EQ(textHeight(font), 19);
    EXPECT_EQ(PageRenderer(SheetSettings(), QString(), 50, 96).geometry().headerBand, 29);
}

TEST_F(PageRender, CellsFramesAndCaptionsStandAtTheirCoordinates)
{
    QImage page = renderer.beginPage(1);
    ASSERT_EQ(page.size(), QSize(3 * 160 + 10, 2 * 180 + g.headerBand + 10));
    const QRgb gray = qRgb(128, 128, 128);
    // The 100 × 60 image is smaller than the cell and keeps its size. The 148 × 148 one is M − 2
    // and fills the cell inside the outer frame.
    renderer.drawCell(page, 1, 1, solid(100, 60, gray), QStringLiteral("a.jpg"));
    renderer.drawCell(page, 2, 1, solid(148, 148, gray), QStringLiteral("b.jpg"));
    renderer.drawFooter(page);

    const int hb = g.headerBand;
    const QRgb inner = toQRgb(s.InnerBorder), outer = toQRgb(s.OuterBorder), cell = toQRgb(s.CellCol),
               bg = toQRgb(s.BckgrCol), capBg = toQRgb(s.FNBckgrCol);
    // Cell (1, 1) at L = 10, T = header band; thumbnail 100 x 60 at (35, hb + 45).
    const int L = 10, T = hb;
    // The inner frame lies on the thumbnail's own outermost pixels: at L + 25, T + 45 and at L +
    // 124, T + 104, with the image showing from L + 26. The caption box runs from the cell's last
    // row, T + 149, through T + 168.
    const struct {
        const char *what;
        QPoint at;
        QRgb colour;
    } cases[] = {
        {"page corner", {0, 0}, bg},
        {"margin left of cell", {9, T + 50}, bg},
        {"outer frame top-left", {L, T}, outer},
        {"outer frame right", {L + 149, T + 10}, outer},
        {"cell fill", {L + 1, T + 1}, cell},
        {"cell fill right of thumbnail", {L + 140, T + 75}, cell},
        {"inner frame top-left", {L + 25, T + 45}, inner},
        {"inner frame bottom-right", {L + 124, T + 104}, inner},
        {"thumbnail inside", {L + 26, T + 46}, gray},
        {"caption box top row is the cell's last row", {L + 5, T + 149}, outer},
        {"caption box fill", {L + 2, T + 151}, capBg},
        {"caption box bottom row", {L + 5, T + 168}, outer},
        {"below caption box", {L + 5, T + 169}, bg},
        // Cell (2, 1): a full (M - 2) thumbnail; both frames side by side.
        {"second cell outer frame", {L + 160, T + 20}, outer},
        {"second cell inner frame", {L + 161, T + 20}, inner},
        {"second cell thumbnail", {L + 162, T + 20}, gray},
        // Cell (3, 1) was never drawn: it stays background.
        {"empty cell", {L + 320 + 75, T + 75}, bg},
        {"empty cell's caption", {L + 320 + 75, T + 160}, bg},
    };
    for (const auto &c : cases)
        EXPECT_EQ(page.pixel(c.at), c.colour) << c.what << " at " << c.at.x() << "," << c.at.y();
}

TEST_F(PageRender, CaptionAndFooterTextAreCentred)
{
    QImage page = renderer.beginPage(1);
    renderer.drawCell(page, 1, 1, solid(148, 148, qRgb(9, 9, 9)), QStringLiteral("IMG_0001.jpg"));
    renderer.drawFooter(page);
    const QFontMetrics caption(renderer.captionFont());

    // The caption's ink lies within its centred extent in the caption box.
    const int w = caption.horizontalAdvance(QStringLiteral("IMG_0001.jpg"));
    // The caption is centred in the 150-wide cell at x 10, with the leftover halved and cut down.
    const int x0 = 10 + (150 - w) / 2;
    // The scan starts 3 rows below the cell's bottom edge and covers the caption font's height.
    // Columns 11 to 158 skip the box's frame.
    const int top = g.headerBand + 150 + 3;
    bool inkInside = false, inkOutside = false;
    for (int y = top; y < top + textHeight(renderer.captionFont()); ++y) {
        for (int x = 11; x < 159; ++x) {
            // Any pixel not in the caption background counts as ink.
            const bool ink = page.pixel(x, y) != toQRgb(s.FNBckgrCol);
            if (ink && x >= x0 && x < x0 + w)
                inkInside = true;
            else if (ink)
                inkOutside = true;
        }
    }
    EXPECT_TRUE(inkInside);
    EXPECT_FALSE(inkOutside);

    // Footer: text in FntCol on the background, 18 pixels above the bottom.
    const int fw = caption.horizontalAdvance(footerText());
    const int fx = (page.width() - fw) / 2;
    bool footerInk = false;
    for (int y = page.height() - 18; y < page.height() - 18 + caption.height(); ++y)
        for (int x = fx; x < fx + fw; ++x)
            footerInk |= page.pixel(x, y) == toQRgb(s.FntCol);
    EXPECT_TRUE(footerInk);
    EXPECT_TRUE(footerText().startsWith(QStringLiteral("This file has been created by Orlin Contact Sheet ")));
}

TEST_F(PageRender, HeaderIsCentredAtTopAndEmptyHeadlineDrawsNothing)
{
    const QImage page = renderer.beginPage(1);
    const QFontMetrics m(renderer.headerFont());
    // With sheet name "Sheet" and 5 entries on one page, the headline is expected to read this
    // way.
    const QString text = QStringLiteral("Sheet. Page 1 of 1");
    const int x = (page.width() - m.horizontalAdvance(text)) / 2;
    int inkLeft = page.width(), inkRight = -1;
    // Header ink is scanned from row 4 for the header font's height. It must stay within the
    // centred text and reach both sides of the page's middle.
    for (int y = 4; y < 4 + textHeight(renderer.headerFont()); ++y) {
        for (int px = 0; px < page.width(); ++px) {
            if (page.pixel(px, y) != toQRgb(s.BckgrCol)) {
                inkLeft = std::min(inkLeft, px);
                inkRight = std::max(inkRight, px);
            }
        }
    }
    EXPECT_GE(inkLeft, x);
    EXPECT_LE(inkRight, x + m.horizontalAdvance(text));
    EXPECT_LT(inkLeft, page.width() / 2);
    EXPECT_GT(inkRight, page.width() / 2);

    SheetSettings empty = s;
    empty.Headline.clear();
    const PageRenderer plain(empty, QStringLiteral("Sheet"), 5, 96);
    // The band comes from the font even with no headline, so the geometry is unchanged.
    EXPECT_EQ(plain.geometry().headerBand, g.headerBand);  // still measured
    const QImage blank = plain.beginPage(1);
    // Every seventh column of each band row must show only background.
    for (int y = 0; y < plain.geometry().headerBand; ++y)
        for (int px = 0; px < blank.width(); px += 7)
            ASSERT_EQ(blank.pixel(px, y), toQRgb(s.BckgrCol));
}

TEST_F(PageRender, CaptionThatFitsExactlyIsWholeAndOnePixelWiderIsShortened)
{
    const QString name = QStringLiteral("summer_holiday_0042.jpg");
    const int w = QFontMetrics(captionFont(96)).horizontalAdvance(name);
    ASSERT_GE(w + 2, 50);
    SheetSettings exact = s;
    // Captions get MaxTh − 2 pixels: a name w wide stays whole at MaxTh = w + 2 and is shortened
    // at w + 1, keeping its end.
    exact.MaxTh = w + 2;
    EXPECT_EQ(PageRenderer(exact, QString(), 1, 96).captionFor(name), name);
    exact.MaxTh = w + 1;
    const QString cut = PageRenderer(exact, QString(), 1, 96).captionFor(name);
    EXPECT_TRUE(cut.startsWith(QStringLiteral("..")));
    EXPECT_TRUE(cut.endsWith(QStringLiteral(".jpg")));
}
