// JPEG reading: round trips, shrinking while decoding, colour spaces and
// damaged files.

#include "ImageLoader.h"
#include "ImageWriter.h"
#include "TestImages.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include <jpeglib.h>

using namespace orlin::imageio;
using orlin::test::closeColour;
using orlin::test::gradientImage;
using orlin::test::writeFile;

namespace {

// Encodes the image through encodeJpeg at the given quality (95 unless told otherwise) and writes
// it into the temporary directory. The returned path stays valid only while dir exists.
QString writeJpeg(const QTemporaryDir &dir, const QString &name, const QImage &image, int quality = 95)
{
    return writeFile(dir.path(), name, encodeJpeg(image, quality));
}

// A JPEG in another colour space, written straight through libjpeg.
QByteArray encodeRaw(int w, int h, int components, J_COLOR_SPACE space, const std::vector<uchar> &pixel)
{
    // Builds a one-colour image straight through libjpeg into memory. The pixel vector must hold
    // exactly `components` samples, one per channel of `space`.
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    // jpeg_set_defaults reads in_color_space to choose the file's colour space and sampling, so it
    // has to come after the fields above are set.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // A single row repeats the pixel w times (16 pixels of 4 CMYK samples make 64 bytes), and the
    // loop below writes that same row for every scanline.
    std::vector<uchar> row;
    for (int x = 0; x < w; ++x)
        row.insert(row.end(), pixel.begin(), pixel.end());
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // jpeg_mem_dest allocated the output with malloc, so the bytes are copied out before free
    // releases the buffer.
    QByteArray bytes(reinterpret_cast<const char *>(buffer), qsizetype(size));
    free(buffer);
    return bytes;
}

}  // namespace

// Quality 100 keeps the loss small. Each corner and one inner point must stay within closeColour's
// tolerance of 8 of the source.
TEST(JpegReader, RoundTripKeepsSizeAndColours)
{
    QTemporaryDir dir;
    const QImage source = gradientImage(64, 48);
    const LoadResult r = loadImage(writeJpeg(dir, "a.jpg", source, 100));
    ASSERT_EQ(r.status, LoadStatus::Ok) << r.error.toStdString();
    EXPECT_EQ(r.image.size(), QSize(64, 48));
    EXPECT_EQ(r.fullSize, QSize(64, 48));
    EXPECT_EQ(r.image.format(), QImage::Format_RGB32);
    for (QPoint p : {QPoint(0, 0), QPoint(63, 0), QPoint(0, 47), QPoint(63, 47), QPoint(30, 20)})
        EXPECT_TRUE(closeColour(r.image.pixel(p), source.pixel(p), 8)) << p.x() << "," << p.y();
}

TEST(JpegReader, EveryJpegExtensionIsClaimed)
{
    QTemporaryDir dir;
    const QByteArray bytes = encodeJpeg(gradientImage(8, 8), 90);
    // "JPEG" is upper case, so the loader's extension check must ignore case.
    for (const char *ext : {"jpg", "JPEG", "jpe", "jfif", "jif"}) {
        SCOPED_TRACE(ext);
        const LoadResult r = loadImage(writeFile(dir.path(), QStringLiteral("x.") + QLatin1String(ext), bytes));
        EXPECT_EQ(r.status, LoadStatus::Ok);
    }
}

// The decoder picks the smallest eighth whose rounded-up size still covers
// the least size; the caller resamples from there.
TEST(JpegReader, ShrinksWhileDecodingButNeverBelowTheLeastSize)
{
    QTemporaryDir dir;
    const QString path = writeJpeg(dir, "big.jpg", gradientImage(800, 600), 90);
    // From 800x600 each eighth n gives ceil(800n/8) x ceil(600n/8). For least 101x75, 1/8 gives
    // 100 < 101, so 2/8 (200x150) is chosen. For 401, 4/8 gives 400, so 5/8 (500x375) wins.
    // 2000x2000 can never be covered, so it stops at full size. 0x0 falls to the smallest eighth.
    const struct {
        QSize least;
        QSize decoded;
    } cases[] = {
        {{100, 75}, {100, 75}},    // 1/8
        {{101, 75}, {200, 150}},   // 2/8
        {{100, 76}, {200, 150}},
        {{300, 225}, {300, 225}},  // 3/8
        {{401, 1}, {500, 375}},    // 5/8
        {{701, 1}, {800, 600}},    // full size
        {{2000, 2000}, {800, 600}},
        {{0, 0}, {100, 75}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.least.width() << "x" << c.least.height());
        LoadOptions options;
        QSize seenFull;
        // The callback receives the full size taken from the header. Recording it shows that the
        // callback ran and was given 800x600 before the scale was chosen.
        options.leastSize = [&](QSize full) {
            seenFull = full;
            return c.least;
        };
        const LoadResult r = loadImage(path, options);
        ASSERT_EQ(r.status, LoadStatus::Ok);
        EXPECT_EQ(seenFull, QSize(800, 600));
        EXPECT_EQ(r.fullSize, QSize(800, 600));
        EXPECT_EQ(r.image.size(), c.decoded);
    }
}

TEST(JpegReader, GrayAndCmykBecomeRgb)
{
    QTemporaryDir dir;
    // Each file is a 16x16 block of one colour, so the centre pixel stands for the whole decode.
    // Grey 200 must come back as equal RGB channels within 2.
    const QString gray = writeFile(dir.path(), "g.jpg", encodeRaw(16, 16, 1, JCS_GRAYSCALE, {200}));
    // libjpeg writes CMYK with the Adobe marker, whose values are inverted
    // (255 = no ink): no cyan, full magenta, no yellow, no black.
    const QString cmyk = writeFile(dir.path(), "c.jpg", encodeRaw(16, 16, 4, JCS_CMYK, {255, 0, 255, 255}));
    const LoadResult g = loadImage(gray);
    ASSERT_EQ(g.status, LoadStatus::Ok);
    EXPECT_TRUE(closeColour(g.image.pixel(8, 8), qRgb(200, 200, 200), 2));
    const LoadResult c = loadImage(cmyk);
    ASSERT_EQ(c.status, LoadStatus::Ok);
    // The inverted CMYK values must come out as RGB magenta, within 3 per channel.
    EXPECT_TRUE(closeColour(c.image.pixel(8, 8), qRgb(255, 0, 255), 3));
}

// A file that simply ends is only a warning to libjpeg. One whose data is
// cut short and followed by another file's start (a resumed download, a
// recovered photo) decodes every row and then fails on the second start of
// image: the failure comes through the error jump, after the rows.
TEST(JpegReader, TruncatedFileKeepsTheDecodedTopAndFillsTheRest)
{
    QTemporaryDir dir;
    const QImage source = gradientImage(256, 192);
    const QByteArray whole = encodeJpeg(source, 90);
    // Half the bytes ends the data partway down the image. Rows up to y = 40 are expected to be
    // picture and rows 190 to 191 to be the background.
    const QByteArray cut = whole.left(whole.size() / 2);
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"cut.jpg", cut},
        {"cut-then-another.jpg", cut + encodeJpeg(gradientImage(40, 30), 90)},
    };
    LoadOptions options;
    // The background is an unusual colour, so exact matches below can only come from the fill and
    // not from decoded picture.
    options.background = qRgb(1, 2, 3);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const LoadResult r = loadImage(writeFile(dir.path(), QLatin1String(c.name), c.bytes), options);
        ASSERT_EQ(r.status, LoadStatus::Partial) << r.error.toStdString();
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_EQ(r.fullSize, QSize(256, 192));
        ASSERT_EQ(r.image.size(), QSize(256, 192));
        for (QPoint p : {QPoint(10, 5), QPoint(128, 20), QPoint(250, 40)})
            EXPECT_TRUE(closeColour(r.image.pixel(p), source.pixel(p), 10)) << p.x() << "," << p.y();
        EXPECT_EQ(r.image.pixel(10, 190), qRgb(1, 2, 3));
        EXPECT_EQ(r.image.pixel(250, 191), qRgb(1, 2, 3));
    }
}

TEST(JpegReader, BrokenFilesFailWithoutAnImage)
{
    QTemporaryDir dir;
    // Only the first 20 bytes of a valid file are kept: too little to decode, so this must fail
    // rather than come back partial.
    QByteArray headerOnly = encodeJpeg(gradientImage(32, 32), 90).left(20);
    // The string starts with the JPEG SOI and APP0 markers, so the failure has to come from the
    // decoder and not from an early signature check.
    QByteArray garbage("\xFF\xD8\xFF\xE0 this is not a jpeg at all", 30);
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {{"empty.jpg", {}}, {"header.jpg", headerOnly}, {"garbage.jpg", garbage}, {"text.jpg", "hello"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const LoadResult r = loadImage(writeFile(dir.path(), QLatin1String(c.name), c.bytes));
        EXPECT_EQ(r.status, LoadStatus::Failed);
        EXPECT_TRUE(r.image.isNull());
        EXPECT_FALSE(r.error.isEmpty());
    }
    // Neither file exists. The .xyz file still reports Unsupported instead of Failed, so the
    // format is chosen from the extension before any attempt to open the file.
    EXPECT_EQ(loadImage(dir.filePath("missing.jpg")).status, LoadStatus::Failed);
    EXPECT_EQ(loadImage(dir.filePath("thing.xyz")).status, LoadStatus::Unsupported);
}

TEST(JpegReader, ProgressRisesToOneHundred)
{
    QTemporaryDir dir;
    // A tall 64x512 image has many rows to report on, so more than three reports are expected.
    // They must never decrease and must end exactly at 100.
    const QString path = writeJpeg(dir, "p.jpg", gradientImage(64, 512), 90);
    std::vector<int> seen;
    LoadOptions options;
    options.progress = [&](int p) { seen.push_back(p); };
    ASSERT_EQ(loadImage(path, options).status, LoadStatus::Ok);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GT(seen.size(), 3u);
}
