// Thumbnails and preview images: fitted from the full size whatever the
// decoder's scale, turned, blank (cells) or null (previews) for files that
// cannot be read, partial files shown, and stopped by a cancel flag.

#include "generation/FittedImage.h"
#include "generation/Thumbnail.h"
#include "imageio/ImageWriter.h"
#include "TestImages.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

using namespace orlin;
using orlin::test::closeColour;
using orlin::test::colourAt;
using orlin::test::gradientImage;
using orlin::test::writeFile;

namespace {

// A fill colour unlike any gradient pixel, so the tests can pick out blank cells and pixels that
// were transparent by exact equality.
const QRgb kCell = qRgb(0, 171, 253);

// The box side is m, and the cases show the fitted image's longer side is two less: 150 gives at
// most 148. Rotation is in degrees, with 0, 90, 180 and 270 used here.
Thumbnail thumb(const QString &path, int m, int rotation)
{
    return makeThumbnail({path, m, rotation, kCell});
}

// A 256 x 192 JPEG cut short, then followed by another file's start; its
// reader fails after decoding the top rows.
QString writeCutJpeg(const QTemporaryDir &dir)
{
    // The full file's header still states 256 x 192, which the partial test later expects as the
    // full size.
    const QByteArray whole = imageio::encodeJpeg(gradientImage(256, 192), 90);
    const QByteArray another = imageio::encodeJpeg(gradientImage(8, 8), 90);
    // Half the bytes keeps the header and the top of the coded data. The bytes that follow are the
    // start of a different file rather than a clean end.
    return writeFile(dir.path(), "cut.jpg", whole.left(whole.size() / 2) + another);
}

}  // namespace

// Worked sizes for the 148 box: 4000 x 3000 gives 148 x 3000*148/4000 = 111, and 148 x 300 gives
// 148*148/300 = 73 x 148. Images already inside the box, such as 100 x 60, are never enlarged.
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
        // Cells are always opaque 32-bit RGB, whatever format the source decodes to.
        EXPECT_EQ(t.image.format(), QImage::Format_RGB32);
    }
}

TEST(Thumbnail, TurnIsCounterClockwise)
{
    QTemporaryDir dir;
    // Red rises left to right: after a quarter turn anti-clockwise the red
    // edge (right) is at the top.
    const QString path = writeFile(dir.path(), "g.jpg", imageio::encodeJpeg(gradientImage(200, 100), 95));
    // The image is fitted first and then turned: 200 x 100 fits the box as 148 x 74, so the turn
    // makes it 74 x 148.
    const Thumbnail t = thumb(path, 150, 90);
    ASSERT_EQ(t.image.size(), QSize(74, 148));
    // Column 37 is the middle; rows 2 and 145 are near the top and bottom edges.
    EXPECT_GT(qRed(t.image.pixel(37, 2)), 230);
    EXPECT_LT(qRed(t.image.pixel(37, 145)), 25);
}

TEST(Thumbnail, UnreadableFilesGiveTheBlankSquare)
{
    QTemporaryDir dir;
    const QString text = writeFile(dir.path(), "notes.jpg", "just some text");
    // A start-of-image marker followed by one lone marker byte and nothing else.
    const QString truncated = writeFile(dir.path(), "t.jpg", QByteArray("\xFF\xD8\xFF", 3));
    // These are valid JPEG bytes, yet the test expects a blank, so the extension alone rules this
    // file out.
    const QString unknown = writeFile(dir.path(), "picture.xyz", imageio::encodeJpeg(gradientImage(50, 50), 90));
    for (const QString &path : {text, truncated, unknown, dir.filePath("missing.jpg")}) {
        SCOPED_TRACE(path.toStdString());
        // The blank square looks the same after any turn, so passing 90 checks that the turn does
        // not reshape it.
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
    // The callback may be called many times; the test only needs the values never to fall and the
    // last one to be 100.
    makeThumbnail({path, 150, 90, kCell}, [&](int p) { seen.push_back(p); });
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 100);
}

// A pane's box keeps its shape whatever the turn, so the preview fits the
// box as the image will stand; cells fit before the turn.
TEST(FittedImage, FitsTheBoxBeforeOrAfterTheTurnAsAsked)
{
    // Box 100 x 80. With fitAfterTurn, 400 x 300 turned 90 stands as 300 x 400 and fits as 60 x
    // 80. Without it, it fits as 100 x 75 and is then turned to 75 x 100.
    QTemporaryDir dir;
    const QString landscape = writeFile(dir.path(), "l.jpg", imageio::encodeJpeg(gradientImage(400, 300), 80));
    const QString portrait = writeFile(dir.path(), "p.jpg", imageio::encodeJpeg(gradientImage(300, 400), 80));
    const QString small = writeFile(dir.path(), "s.jpg", imageio::encodeJpeg(gradientImage(50, 30), 80));
    const struct {
        QString path;
        int rotation;
        bool fitAfterTurn;
        QSize size;
    } cases[] = {
        {landscape, 0, true, {100, 75}},  {landscape, 90, true, {60, 80}},  {landscape, 180, true, {100, 75}},
        {landscape, 270, true, {60, 80}}, {landscape, 90, false, {75, 100}}, {portrait, 0, true, {60, 80}},
        {portrait, 90, true, {100, 75}},  {small, 90, true, {30, 50}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.path.toStdString() << " " << c.rotation << " " << c.fitAfterTurn);
        FittedImageRequest request;
        request.path = c.path;
        request.box = QSize(100, 80);
        request.rotation = c.rotation;
        request.fitAfterTurn = c.fitAfterTurn;
        const FittedImage f = makeFittedImage(request);
        EXPECT_EQ(f.status, imageio::LoadStatus::Ok);
        EXPECT_EQ(f.image.size(), c.size);
        if (c.fitAfterTurn) {
            // makePreviewImage gives the same size as a request with fitAfterTurn set.
            EXPECT_EQ(makePreviewImage(c.path, QSize(100, 80), c.rotation).size(), c.size);
        }
    }
}

TEST(FittedImage, PreviewKeepsTransparencyAndCellsLayItOnTheFill)
{
    QTemporaryDir dir;
    // The left half is fully transparent and the right half is opaque red.
    QImage source(40, 20, QImage::Format_ARGB32);
    source.fill(qRgba(0, 0, 0, 0));
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x)
            source.setPixel(x, y, qRgb(255, 0, 0));
    const QString path = dir.filePath("half.png");
    ASSERT_TRUE(source.save(path, "PNG"));

    // The 40 x 20 image is smaller than the box, so it keeps its size, and the preview keeps its
    // alpha.
    const QImage preview = makePreviewImage(path, QSize(100, 100), 0);
    ASSERT_EQ(preview.size(), QSize(40, 20));
    EXPECT_EQ(qAlpha(preview.pixel(5, 10)), 0);
    EXPECT_EQ(preview.pixel(35, 10), qRgb(255, 0, 0));

    // The cell lays the same image over kCell, so the transparent half shows the fill.
    const Thumbnail cell = thumb(path, 150, 0);
    ASSERT_EQ(cell.image.size(), QSize(40, 20));
    EXPECT_EQ(cell.image.format(), QImage::Format_RGB32);
    EXPECT_EQ(cell.image.pixel(5, 10), kCell);
    EXPECT_EQ(cell.image.pixel(35, 10), qRgb(255, 0, 0));
}

// What a damaged file still holds is shown, fitted from its true size.
TEST(FittedImage, PartialFileIsShownInPreviewsAndCells)
{
    QTemporaryDir dir;
    const QString path = writeCutJpeg(dir);

    FittedImageRequest request;
    request.path = path;
    request.box = QSize(100, 80);
    request.rotation = 90;
    request.fitAfterTurn = true;
    // The turned full size, 192 x 256, fits the 100 x 80 box as 60 x 80, even though only part of
    // the data decoded.
    const FittedImage f = makeFittedImage(request);
    EXPECT_EQ(f.status, imageio::LoadStatus::Partial);
    EXPECT_EQ(f.fullSize, QSize(256, 192));
    EXPECT_EQ(f.image.size(), QSize(60, 80));

    const QImage preview = makePreviewImage(path, QSize(100, 80), 90);
    ASSERT_FALSE(preview.isNull());
    EXPECT_EQ(preview.size(), QSize(60, 80));

    const Thumbnail cell = thumb(path, 150, 0);
    EXPECT_EQ(cell.status, imageio::LoadStatus::Partial);
    EXPECT_FALSE(cell.isBlank());
    ASSERT_EQ(cell.image.size(), QSize(148, 111));
    // Pixel (74, 3) of the 148 x 111 cell maps back to about (128, 5) in the 256 x 192 source.
    // That point lies in the decoded top rows, so it matches the gradient within a tolerance of
    // 12.
    EXPECT_TRUE(closeColour(cell.image.pixel(74, 3), colourAt(128, 5, 256, 192), 12));
}

TEST(FittedImage, UnreadableFileGivesNullOrTheBlankBox)
{
    QTemporaryDir dir;
    FittedImageRequest request;
    request.path = writeFile(dir.path(), "notes.jpg", "just some text");
    request.box = QSize(100, 80);
    request.rotation = 90;
    request.fitAfterTurn = true;
    request.fill = kCell;
    // By default an unreadable file gives a null image and a non-empty error.
    const FittedImage none = makeFittedImage(request);
    EXPECT_EQ(none.status, imageio::LoadStatus::Failed);
    EXPECT_FALSE(none.error.isEmpty());
    EXPECT_TRUE(none.image.isNull());

    // With this flag the result is a box-sized image filled with request.fill, while the status
    // stays Failed.
    request.blankWhenUnreadable = true;
    const FittedImage blank = makeFittedImage(request);
    EXPECT_EQ(blank.status, imageio::LoadStatus::Failed);
    ASSERT_EQ(blank.image.size(), QSize(100, 80));
    EXPECT_EQ(blank.image.pixel(0, 0), kCell);
    EXPECT_EQ(blank.image.pixel(99, 79), kCell);
}

// The flag stops the work whether it is set before the start or while the
// image is being shrunk (progress past 90 is the resampling).
TEST(FittedImage, CancelFlagStopsTheWork)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.png");
    ASSERT_TRUE(gradientImage(600, 400).save(path, "PNG"));
    // Already set at the start, so no decoding result is expected.
    const std::atomic<bool> before{true};

    const QImage preview = makePreviewImage(path, QSize(100, 80), 0, {}, &before);
    EXPECT_TRUE(preview.isNull());

    // A cancelled cell is still the blank 148 x 148 square, with the cancel error text.
    const Thumbnail cell = makeThumbnail({path, 150, 0, kCell}, {}, &before);
    EXPECT_TRUE(cell.isBlank());
    EXPECT_EQ(cell.error.toStdString(), imageio::kCancelledError);
    ASSERT_EQ(cell.image.size(), QSize(148, 148));
    EXPECT_EQ(cell.image.pixel(74, 74), kCell);

    std::atomic<bool> during{false};
    FittedImageRequest request;
    request.path = path;
    request.box = QSize(100, 80);
    // The callback sets the same flag it passes in as the cancel flag. Once progress passes 50 the
    // work sees the cancel, and without blankWhenUnreadable the result is a null image.
    const FittedImage stopped = makeFittedImage(
        request,
        [&during](int percent) {
            if (percent > 50)
                during = true;
        },
        &during);
    EXPECT_EQ(stopped.status, imageio::LoadStatus::Failed);
    EXPECT_EQ(stopped.error.toStdString(), imageio::kCancelledError);
    EXPECT_TRUE(stopped.image.isNull());
}
