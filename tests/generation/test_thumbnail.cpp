// Thumbnails: fitted from the full size whatever the decoder's scale,
// turned, blank for files that cannot be read.

#include "generation/Thumbnail.h"
#include "imageio/ImageWriter.h"
#include "TestImages.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orlin;
using orlin::test::closeColour;
using orlin::test::gradientImage;
using orlin::test::writeFile;

namespace {

const QRgb kCell = qRgb(0, 171, 253);

Thumbnail thumb(const QString &path, int m, int rotation)
{
    return makeThumbnail({path, m, rotation, kCell});
}

}  // namespace

TEST(Thumbnail, FitsTheBoxAndSwapsSidesWhenTurned)
{
    QTemporaryDir dir;
    const QString landscape = writeFile(dir.path(), "l.jpg", imageio::encodeJpeg(gradientImage(4000, 3000), 80));
    const QString portrait = writeFile(dir.path(), "p.jpg", imageio::encodeJpeg(gradientImage(3000, 4000), 80));
    const QString small = writeFile(dir.path(), "s.jpg", imageio::encodeJpeg(gradientImage(100, 60), 80));
    const QString narrow = writeFile(dir.path(), "n.jpg", imageio::encodeJpeg(gradientImage(148, 300), 80));
    const QString square = writeFile(dir.path(), "q.jpg", imageio::encodeJpeg(gradientImage(1000, 1000), 80));
    const struct {
        QString path;
        int rotation;
        QSize size;
    } cases[] = {
        {landscape, 0, {148, 111}},  {landscape, 90, {111, 148}}, {landscape, 180, {148, 111}},
        {landscape, 270, {111, 148}}, {portrait, 0, {111, 148}},  {small, 0, {100, 60}},
        {small, 90, {60, 100}},       {narrow, 0, {73, 148}},     {square, 0, {148, 148}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.path.toStdString() << " " << c.rotation);
        const Thumbnail t = thumb(c.path, 150, c.rotation);
        EXPECT_EQ(t.status, imageio::LoadStatus::Ok);
        EXPECT_EQ(t.image.size(), c.size);
        EXPECT_EQ(t.image.format(), QImage::Format_RGB32);
    }
}

TEST(Thumbnail, TurnIsCounterClockwise)
{
    QTemporaryDir dir;
    // Red rises left to right: after a quarter turn anti-clockwise the red
    // edge (right) is at the top.
    const QString path = writeFile(dir.path(), "g.jpg", imageio::encodeJpeg(gradientImage(200, 100), 95));
    const Thumbnail t = thumb(path, 150, 90);
    ASSERT_EQ(t.image.size(), QSize(74, 148));
    EXPECT_GT(qRed(t.image.pixel(37, 2)), 230);
    EXPECT_LT(qRed(t.image.pixel(37, 145)), 25);
}

TEST(Thumbnail, UnreadableFilesGiveTheBlankSquare)
{
    QTemporaryDir dir;
    const QString text = writeFile(dir.path(), "notes.jpg", "just some text");
    const QString truncated = writeFile(dir.path(), "t.jpg", QByteArray("\xFF\xD8\xFF", 3));
    const QString unknown = writeFile(dir.path(), "picture.xyz", imageio::encodeJpeg(gradientImage(50, 50), 90));
    for (const QString &path : {text, truncated, unknown, dir.filePath("missing.jpg")}) {
        SCOPED_TRACE(path.toStdString());
        const Thumbnail t = thumb(path, 150, 90);
        EXPECT_TRUE(t.isBlank());
        ASSERT_EQ(t.image.size(), QSize(148, 148));
        EXPECT_EQ(t.image.pixel(0, 0), kCell);
        EXPECT_EQ(t.image.pixel(147, 147), kCell);
    }
}

TEST(Thumbnail, ProgressEndsAtOneHundred)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir.path(), "a.jpg", imageio::encodeJpeg(gradientImage(800, 600), 90));
    std::vector<int> seen;
    makeThumbnail({path, 150, 90, kCell}, [&](int p) { seen.push_back(p); });
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 100);
}
