// The preview window's loader on its own: shrinking while decoding to cover
// the box, files it cannot read whole, the last of quick requests winning,
// and the small cache that reading ahead fills.

#include "TestImages.h"
#include "imageio/ImageWriter.h"
#include "preview/PreviewImageLoader.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace orlin;
using orlin::test::withOrientation;
using imageio::LoadStatus;
using orlin::test::closeColour;
using orlin::test::colourAt;
using orlin::test::gradientImage;
using orlin::test::writeFile;

namespace {

// One emission of loaded, with its arguments kept in the order the signal carries them.
struct Delivery {
    QString path;
    QImage image;
    QSize fullSize;
    LoadStatus status;
};

// The gradient lets colourAt predict any pixel; comparisons allow a tolerance because JPEG at
// quality 90 is lossy.
QByteArray jpegBytes(int w, int h) { return imageio::encodeJpeg(gradientImage(w, h), 90); }

class PreviewImageLoaderTest : public ::testing::Test {
protected:
    // Every loaded emission lands in deliveries, so tests can count deliveries and see which path
    // won.
    PreviewImageLoaderTest()
    {
        QObject::connect(&loader, &PreviewImageLoader::loaded,
                         [this](const QString &path, const QImage &image, QSize fullSize, LoadStatus status) {
                             deliveries.push_back({path, image, fullSize, status});
                         });
    }

    // Writing the same name again replaces the file, which ChangedFileIsDecodedAgain relies on.
    QString jpeg(const QString &name, int w, int h) { return writeFile(dir.path(), name, jpegBytes(w, h)); }

    // Shows path and waits for what it delivers.
    Delivery showAndWait(const QString &path, QSize box)
    {
        // Even a cached answer must not arrive synchronously inside show(); the count taken here
        // proves it.
        const size_t before = deliveries.size();
        loader.show(path, box);
        EXPECT_EQ(deliveries.size(), before) << "delivered inside show()";
        // qWaitFor runs the event loop, where deliveries arrive; on timeout an empty Delivery is
        // returned so the following checks fail instead of reading a stale entry.
        EXPECT_TRUE(QTest::qWaitFor([&] { return deliveries.size() > before; }));
        return deliveries.size() > before ? deliveries.back() : Delivery{};
    }

    // Every decode, stopped ones included, has ended and its end been seen.
    bool settled()
    {
        return QTest::qWaitFor([&] { return loader.decodesRunning() == 0; });
    }

    // Members are destroyed in reverse order, so the loader goes before the vector its connection
    // writes into and before the files are removed.
    QTemporaryDir dir;
    std::vector<Delivery> deliveries;
    PreviewImageLoader loader;
};

}  // namespace

TEST_F(PreviewImageLoaderTest, DecodesAtLeastTheFittedBoxAndNeverBeyondTheFullSize)
{
    // least fits 1600x1200 inside the box, e.g. 200x200 scales by 200/1600 = 0.125 to 200x150, and
    // 300x900 is width-bound at 300x225.
    struct Case {
        QSize box;
        QSize least;  // 1600x1200 fitted into the box
        bool full;    // the box asks for the whole picture
    };
    const Case cases[] = {
        {{400, 300}, {400, 300}, false},
        {{200, 200}, {200, 150}, false},
        {{300, 900}, {300, 225}, false},
        {{0, 0}, {1, 1}, false},  // an empty box asks for the least there is
        {{1600, 1200}, {1600, 1200}, true},
        {{5000, 5000}, {1600, 1200}, true},
    };
    int row = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.box.width() << "x" << c.box.height());
        // A file of its own per row: the cache would answer the same path.
        const QString path = jpeg(QStringLiteral("photo%1.jpg").arg(row++), 1600, 1200);
        const Delivery got = showAndWait(path, c.box);
        EXPECT_EQ(got.path, path);
        EXPECT_EQ(got.status, LoadStatus::Ok);
        EXPECT_EQ(got.fullSize, QSize(1600, 1200));
        ASSERT_FALSE(got.image.isNull());
        EXPECT_GE(got.image.width(), c.least.width());
        EXPECT_GE(got.image.height(), c.least.height());
        // A box at or beyond the full size gets exactly 1600x1200, never upscaled; a smaller one
        // gets an image shrunk in both directions.
        if (c.full) {
            EXPECT_EQ(got.image.size(), QSize(1600, 1200));
        } else {
            EXPECT_LT(got.image.width(), 1600);
            EXPECT_LT(got.image.height(), 1200);
        }
        // The whole picture, shrunk: the far corner is the picture's far corner.
        const QPoint corner(got.image.width() - 1, got.image.height() - 1);
        // Tolerance 24 per channel absorbs JPEG loss and scaling.
        EXPECT_TRUE(closeColour(got.image.pixel(corner), colourAt(1599, 1199, 1600, 1200), 24));
    }
}

// Orientation 6 is written into the file, yet the delivered image stays 400x300 and its top-right
// pixel matches the unrotated source, so any turning is up to the window.
TEST_F(PreviewImageLoaderTest, ExifOrientationIsLeftToTheWindow)
{
    const QString path = writeFile(dir.path(), "turned.jpg", withOrientation(jpegBytes(400, 300), 6));
    const Delivery got = showAndWait(path, QSize(400, 400));
    EXPECT_EQ(got.status, LoadStatus::Ok);
    EXPECT_EQ(got.fullSize, QSize(400, 300));
    EXPECT_EQ(got.image.size(), QSize(400, 300));
    EXPECT_TRUE(closeColour(got.image.pixel(399, 0), colourAt(399, 0, 400, 300), 24));
}

TEST_F(PreviewImageLoaderTest, FilesThatCannotBeReadWholeComeAsTheyAre)
{
    const QByteArray whole = jpegBytes(400, 300);
    struct Case {
        const char *name;
        QByteArray bytes;
        LoadStatus status;
        bool image;
    };
    // Text named .jpg fails, while the same text named .txt is Unsupported, so the name decides
    // between them; 60% of a JPEG still yields a Partial image at the full 400x300.
    const Case cases[] = {
        {"text.jpg", "just some words, no picture", LoadStatus::Failed, false},
        {"empty.jpg", "", LoadStatus::Failed, false},
        {"notes.txt", "just some words, no picture", LoadStatus::Unsupported, false},
        {"cut.jpg", whole.left(whole.size() * 6 / 10), LoadStatus::Partial, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(dir.path(), QLatin1String(c.name), c.bytes);
        const Delivery got = showAndWait(path, QSize(400, 300));
        EXPECT_EQ(got.path, path);
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(!got.image.isNull(), c.image);
        // isLoading is false again after every outcome, failure included.
        EXPECT_FALSE(loader.isLoading());
        if (c.image) {
            EXPECT_EQ(got.fullSize, QSize(400, 300));
            // Sampled near the top, the part the cut file still holds.
            EXPECT_TRUE(closeColour(got.image.pixel(200, 10), colourAt(200, 10, 400, 300), 24));
        }
    }
}

TEST_F(PreviewImageLoaderTest, ProgressRunsFromZeroToOneHundredAroundTheDelivery)
{
    const QString path = jpeg("photo.jpg", 1600, 1200);
    QSignalSpy progress(&loader, &PreviewImageLoader::progress);
    QSignalSpy loaded(&loader, &PreviewImageLoader::loaded);
    // A single sequence shows how progress values and the delivery interleave.
    std::vector<int> order;  // percents, and -1 for the delivery
    QObject::connect(&loader, &PreviewImageLoader::progress, [&order](int percent) { order.push_back(percent); });
    QObject::connect(&loader, &PreviewImageLoader::loaded, [&order] { order.push_back(-1); });

    // The second round is answered from the cache, yet must keep the same progress shape;
    // decodesStarted staying at 1 proves no second decode.
    for (const char *round : {"decoded", "from the cache"}) {
        SCOPED_TRACE(round);
        order.clear();
        loader.show(path, QSize(1600, 1200));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !loader.isLoading(); }));
        ASSERT_GE(order.size(), 3u);
        EXPECT_EQ(order.front(), 0);
        // The delivery comes just before the final 100, and 0 comes first; everything between lies
        // in 0 to 99.
        EXPECT_EQ(order[order.size() - 2], -1);
        EXPECT_EQ(order.back(), 100);
        for (size_t i = 1; i + 2 < order.size(); ++i)
            EXPECT_TRUE(order[i] >= 0 && order[i] <= 99) << order[i];
    }
    EXPECT_EQ(loader.decodesStarted(), 1);
    ASSERT_EQ(loaded.count(), 2);
    EXPECT_EQ(loaded.last().at(0).toString(), path);
    EXPECT_EQ(loaded.last().at(2).toSize(), QSize(1600, 1200));
    EXPECT_EQ(progress.last().at(0).toInt(), 100);
}

TEST_F(PreviewImageLoaderTest, OnlyTheLastOfQuickRequestsIsDelivered)
{
    // Three shows back to back without running the event loop; only c, decoded at its own 800x600
    // because the box is larger, may be delivered.
    const QStringList paths{jpeg("a.jpg", 1600, 1200), jpeg("b.jpg", 1200, 1600), jpeg("c.jpg", 800, 600)};
    for (const QString &path : paths)
        loader.show(path, QSize(1600, 1600));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loader.isLoading(); }));
    // settled waits for the stopped decodes of a and b to end, so a late delivery from them would
    // still be counted.
    ASSERT_TRUE(settled());
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].path, paths[2]);
    EXPECT_EQ(deliveries[0].image.size(), QSize(800, 600));
    // The stale ones were never kept either.
    EXPECT_EQ(loader.cachedPaths(), QStringList{paths[2]});
}

TEST_F(PreviewImageLoaderTest, ReadAheadPicturesComeFromTheCache)
{
    const QString shown = jpeg("shown.jpg", 800, 600);
    const QString next = jpeg("next.jpg", 800, 600);
    const QString previous = jpeg("previous.jpg", 600, 800);
    const QSize box(400, 400);
    showAndWait(shown, box);
    // Reading ahead for both neighbours at the same box leaves three pictures cached.
    loader.prefetch({next, previous}, box);
    ASSERT_TRUE(settled());
    EXPECT_EQ(loader.cachedPaths().size(), 3);

    struct Case {
        QString path;
        QSize box;
        int decodes;
        QSize least;  // the picture fitted into the box
    };
    // previous is 600x800, so a 200x200 box needs 150x200, covered by the 300x400 already read;
    // next at 800x600 needs the whole picture, one decode, and that copy then serves 400x300 too.
    const Case cases[] = {
        {next, box, 0, {400, 300}},
        {previous, {200, 200}, 0, {150, 200}},  // a smaller box is covered
        {next, {800, 600}, 1, {800, 600}},      // the whole picture was not read ahead
        {next, {400, 300}, 0, {400, 300}},      // and is kept now
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.path.toStdString() << " " << c.box.width() << "x" << c.box.height());
        const int before = loader.decodesStarted();
        const Delivery got = showAndWait(c.path, c.box);
        EXPECT_EQ(loader.decodesStarted() - before, c.decodes);
        EXPECT_EQ(got.path, c.path);
        EXPECT_EQ(got.status, LoadStatus::Ok);
        ASSERT_FALSE(got.image.isNull());
        EXPECT_GE(got.image.width(), c.least.width());
        EXPECT_GE(got.image.height(), c.least.height());
    }
}

TEST_F(PreviewImageLoaderTest, ShowOfThePictureBeingReadAheadWaitsForIt)
{
    const QString shown = jpeg("shown.jpg", 800, 600);
    const QString next = jpeg("next.jpg", 1600, 1200);
    showAndWait(shown, QSize(400, 300));
    const int before = loader.decodesStarted();
    loader.prefetch({next}, QSize(400, 300));
    // The decode for next is already running when it is shown, so show must wait for it rather
    // than start another.
    EXPECT_EQ(loader.decodesStarted(), before + 1);  // the loader is idle: reading ahead starts at once

    const Delivery got = showAndWait(next, QSize(400, 300));
    EXPECT_EQ(got.path, next);
    EXPECT_FALSE(got.image.isNull());
    EXPECT_EQ(loader.decodesStarted(), before + 1);
}

TEST_F(PreviewImageLoaderTest, ChangedFileIsDecodedAgain)
{
    const QString path = jpeg("photo.jpg", 400, 300);
    EXPECT_EQ(showAndWait(path, QSize(400, 400)).fullSize, QSize(400, 300));
    // Same name, now 300x400: the second show decodes again instead of trusting the cached entry
    // for that path.
    jpeg("photo.jpg", 300, 400);
    EXPECT_EQ(showAndWait(path, QSize(400, 400)).fullSize, QSize(300, 400));
    EXPECT_EQ(loader.decodesStarted(), 2);
}

TEST_F(PreviewImageLoaderTest, CacheHoldsTheShownPictureAndTheWantedNeighboursOnly)
{
    QStringList paths;
    for (int i = 0; i < 6; ++i)
        paths.append(jpeg(QStringLiteral("p%1.jpg").arg(i), 320, 240));
    const QSize box(200, 200);
    // Stepping forward through the list, reading both neighbours ahead.
    for (int i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(i);
        showAndWait(paths[i], box);
        QStringList neighbours;
        if (i + 1 < paths.size())
            neighbours.append(paths[i + 1]);
        if (i > 0)
            neighbours.append(paths[i - 1]);
        // Next is listed before previous at every step.
        loader.prefetch(neighbours, box);
        ASSERT_TRUE(settled());
        const QStringList cached = loader.cachedPaths();
        // The cache never grows beyond kCacheEntries, yet always keeps the shown picture and every
        // wanted neighbour.
        EXPECT_LE(cached.size(), PreviewImageLoader::kCacheEntries);
        EXPECT_TRUE(cached.contains(paths[i]));
        for (const QString &wanted : neighbours)
            EXPECT_TRUE(cached.contains(wanted)) << wanted.toStdString();
    }
    // A long list is cut to what the cache holds beside the shown picture.
    loader.prefetch(paths, box);
    ASSERT_TRUE(settled());
    EXPECT_EQ(loader.cachedPaths().size(), PreviewImageLoader::kCacheEntries);
    EXPECT_TRUE(loader.cachedPaths().contains(paths.last()));
}

TEST(PreviewImageLoaderAlone, DestroyedWhileDecodingReportsNothing)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir.path(), "large.jpg", jpegBytes(3000, 2000));
    int reports = 0;
    {
        PreviewImageLoader loader;
        QObject::connect(&loader, &PreviewImageLoader::loaded, [&reports] { ++reports; });
        loader.show(path, QSize(3000, 2000));
        // The same path is shown and read ahead, so a decode is under way when the loader leaves
        // scope.
        loader.prefetch({path}, QSize(3000, 2000));
    }
    // Any queued loaded signals would arrive here; none may, since the loader is gone.
    QCoreApplication::processEvents();
    EXPECT_EQ(reports, 0);
}
