// Resampling to exact sizes and quarter turns.

#include "TestImages.h"
#include "Transform.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace orlin::imageio;
using orlin::test::closeColour;
using orlin::test::colourAt;
using orlin::test::gradientImage;

// Each requested size must come back exactly, including a single pixel and extreme aspect ratios
// such as 800x2 and 3x900, always in RGB32; a zero side or a null source gives a null image
// instead.
TEST(Resample, GivesExactlyTheRequestedSize)
{
    const QImage source = gradientImage(400, 300);
    for (QSize size : {QSize(148, 111), QSize(1, 1), QSize(400, 300), QSize(800, 2), QSize(3, 900)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        const QImage r = resampleLinear(source, size);
        EXPECT_EQ(r.size(), size);
        EXPECT_EQ(r.format(), QImage::Format_RGB32);
    }
    EXPECT_TRUE(resampleLinear(source, QSize(0, 10)).isNull());
    EXPECT_TRUE(resampleLinear(QImage(), QSize(10, 10)).isNull());
}

TEST(Resample, GivesNothingOnceCancelled)
{
    // A cancel flag that is already set yields a null image, while a flag left false changes
    // nothing and the full 100x75 result comes back.
    const std::atomic<bool> cancel{true};
    EXPECT_TRUE(resampleLinear(gradientImage(400, 300), QSize(100, 75), {}, &cancel).isNull());
    const std::atomic<bool> running{false};
    EXPECT_EQ(resampleLinear(gradientImage(400, 300), QSize(100, 75), {}, &running).size(), QSize(100, 75));
}

TEST(Resample, FlatAreasStayExactlyFlat)
{
    // A single-colour source must stay exactly that colour at every size, with no rounding drift;
    // every third pixel in each direction is checked.
    QImage flat(333, 217, QImage::Format_RGB32);
    flat.fill(qRgb(0, 171, 253));
    for (QSize size : {QSize(148, 97), QSize(500, 400), QSize(7, 3)}) {
        const QImage r = resampleLinear(flat, size);
        for (int y = 0; y < r.height(); y += 3)
            for (int x = 0; x < r.width(); x += 3)
                ASSERT_EQ(r.pixel(x, y), qRgb(0, 171, 253)) << x << "," << y;
    }
}

TEST(Resample, ShrunkGradientFollowsTheSource)
{
    const QImage r = resampleLinear(gradientImage(400, 300), QSize(100, 75));
    // Output pixel (x, y) covers source pixels around (4x + 1.5, 4y + 1.5).
    for (QPoint p : {QPoint(10, 10), QPoint(50, 37), QPoint(90, 60)}) {
        // 400/100 gives a scale of 4, and colourAt takes whole pixels, so the centre 4x+1.5 is
        // rounded to 4x+2; the tolerance of 2 absorbs that half-pixel step in the gradient.
        const QRgb expected = colourAt(p.x() * 4 + 2, p.y() * 4 + 2, 400, 300);
        EXPECT_TRUE(closeColour(r.pixel(p), expected, 2)) << p.x() << "," << p.y();
    }
}

TEST(Resample, EnlargingInterpolatesBetweenNeighbours)
{
    QImage two(2, 1, QImage::Format_RGB32);
    two.setPixel(0, 0, qRgb(0, 0, 0));
    two.setPixel(1, 0, qRgb(200, 200, 200));
    // Output centres map back to (x+0.5)*0.5-0.5, giving -0.25, 0.25, 0.75 and 1.25. Clamped at
    // both ends, these yield 0, 50, 150 and 200.
    const QImage r = resampleLinear(two, QSize(4, 1));
    EXPECT_EQ(r.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_TRUE(closeColour(r.pixel(1, 0), qRgb(50, 50, 50), 1));
    EXPECT_TRUE(closeColour(r.pixel(2, 0), qRgb(150, 150, 150), 1));
    EXPECT_EQ(r.pixel(3, 0), qRgb(200, 200, 200));
}

TEST(Resample, TransparencyDoesNotBleedDarkFringes)
{
    QImage image(4, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(255, 0, 0, 255));
    image.setPixel(1, 0, qRgba(255, 0, 0, 255));
    image.setPixel(2, 0, qRgba(0, 0, 0, 0));
    image.setPixel(3, 0, qRgba(0, 0, 0, 0));
    // Any weight the clear black pixels receive must not lower the red, and the alpha channel
    // keeps the result in ARGB32.
    const QImage r = resampleLinear(image, QSize(2, 1));
    EXPECT_EQ(r.format(), QImage::Format_ARGB32);
    EXPECT_EQ(qRed(r.pixel(0, 0)), 255);  // red where opaque, not darkened by the clear black
}

TEST(Rotate, QuarterTurnsCounterClockwiseMoveCornersExactly)
{
    const QImage s = gradientImage(5, 3);
    const QRgb tl = s.pixel(0, 0), tr = s.pixel(4, 0), bl = s.pixel(0, 2), br = s.pixel(4, 2);
    // Three corners are enough to fix which of the eight turned or flipped layouts the result has.
    const struct {
        int degrees;
        QSize size;
        QRgb topLeft, topRight, bottomLeft;
    } cases[] = {
        {0, {5, 3}, tl, tr, bl},
        {90, {3, 5}, tr, br, tl},    // anti-clockwise: the right edge comes to the top
        {180, {5, 3}, br, bl, tr},
        {270, {3, 5}, bl, tl, br},   // clockwise: the left edge comes to the top
        {-90, {3, 5}, bl, tl, br},
        {450, {3, 5}, tr, br, tl},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.degrees);
        const QImage r = rotateCounterClockwise(s, c.degrees);
        // Asserted, because the corner indices below depend on the size.
        ASSERT_EQ(r.size(), c.size);
        const int w = r.width(), h = r.height();
        EXPECT_EQ(r.pixel(0, 0), c.topLeft);
        EXPECT_EQ(r.pixel(w - 1, 0), c.topRight);
        EXPECT_EQ(r.pixel(0, h - 1), c.bottomLeft);
    }
}

TEST(Rotate, FourQuarterTurnsGiveTheSameImage)
{
    const QImage s = gradientImage(7, 4);
    // Quarter turns only move pixels, so four turns and also 90 followed by 270 must each return
    // an image equal to the source.
    QImage r = s;
    for (int i = 0; i < 4; ++i)
        r = rotateCounterClockwise(r, 90);
    EXPECT_EQ(r, s);
    EXPECT_EQ(rotateCounterClockwise(rotateCounterClockwise(s, 90), 270), s);
}
