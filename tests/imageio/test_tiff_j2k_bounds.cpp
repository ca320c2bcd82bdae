// The TIFF and JPEG 2000 readers read from a ByteSource and stream rows into
// the loader's sink: files that declare more than their bytes can back are
// refused before anything large is allocated, what OpenJPEG allocates comes
// out of the decode budget, rows land where they belong in strips and tiles,
// and memory reads the same as a file. Bombs are written byte by byte; good
// fixtures are encoded by libtiff and OpenJPEG.

#include "ImageLoader.h"
#include "MemoryBudget.h"
#include "ReaderProbes.h"
#include "Readers.h"
#include "TestImages.h"
#include "TiffJpeg2000Fixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#endif

using namespace orlin::imageio;
using namespace orlin::test;

namespace {

qint64 peakResidentBytes()
{
#if defined(Q_OS_LINUX)
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
#else
    return 0;
#endif
}

// As the page engine loads: shrink while decoding, then resample.
LoadOptions thumbnailOptions(QSize size)
{
    LoadOptions options;
    options.leastSize = [size](QSize) { return size; };
    options.resampleTo = [size](QSize) { return size; };
    return options;
}

void expectSameImage(const QImage &actual, const QImage &expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    ASSERT_EQ(actual.format(), expected.format());
    for (int y = 0; y < expected.height(); ++y) {
        ASSERT_EQ(std::memcmp(actual.constScanLine(y), expected.constScanLine(y), size_t(expected.width()) * 4), 0)
            << "row " << y;
    }
}

// Records rows as they come and checks each against the expected colour.
class CheckingSink final : public RowSink {
public:
    explicit CheckingSink(std::function<QRgb(int x, int y)> expected) : expected_(std::move(expected)) {}

    bool start(QSize decoded, QSize, bool) override
    {
        size_ = decoded;
        return true;
    }
    void putRow(int y, const QRgb *pixels) override
    {
        ++rows_;
        for (int x = 0; x < size_.width() && wrong_ < 5; ++x) {
            if (pixels[x] != expected_(x, y)) {
                ++wrong_;
                ADD_FAILURE() << "pixel " << x << ", " << y;
            }
        }
    }
    int rowsPut() const override { return rows_; }
    QImage finish(QRgb) override { return {}; }

private:
    std::function<QRgb(int, int)> expected_;
    QSize size_;
    int rows_ = 0;
    int wrong_ = 0;
};

}  // namespace

// ---- JPEG 2000 -------------------------------------------------------------------

// Declarations OpenJPEG would allocate gigabytes for, or spend seconds on,
// with a kilobyte of data behind them: refused before OpenJPEG allocates,
// nothing left reserved.
TEST(Jpeg2000Bounds, DeclarationsTheDataCannotBackAreRefused)
{
    const QByteArray small16 = encodeJpeg2000(gradientImage(16, 16), {OPJ_CODEC_JP2, 5, 0});
    QByteArray jp2Wide = withSiz(small16, 30000, 8000, 30000, 8000);
    const qsizetype ihdr = jp2Wide.indexOf("ihdr");
    jp2Wide.replace(ihdr + 4, 8, bigEndian32(8000) + bigEndian32(30000));

    J2kDeclaration huge{100000, 100000, 100000, 100000, 1, 5};  // shrinks to 3125 x 3125
    J2kDeclaration tinyPrecincts{4000, 4000, 4000, 4000, 1, 5, 2};
    J2kDeclaration tinyPrecinctsInTheTile{4000, 4000, 4000, 4000, 1, 5, -1, 2};
    J2kDeclaration manyTiles{255, 257, 1, 1, 3};
    J2kDeclaration wide{(1u << 20) + 1, 1, (1u << 20) + 1, 1};
    const struct {
        const char *name;
        QByteArray bytes;
        const char *error;
    } cases[] = {
        {"100000 x 100000 in one tile", j2kDeclaring(huge), "too large"},
        {"2^20 + 1 wide", j2kDeclaring(wide), "too large"},
        {"jp2 of 16 x 16 declaring 30000 x 8000", jp2Wide, ""},
        {"4000 x 4000 in precincts of 4 x 4", j2kDeclaring(tinyPrecincts), "too large"},
        {"tile-part header asking for precincts of 4 x 4", j2kDeclaring(tinyPrecinctsInTheTile), "too large"},
        {"65535 tiles in a few hundred bytes", j2kDeclaring(manyTiles), "too short for its tiles"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.bytes.size(), 2000);
        for (const LoadOptions &options : {LoadOptions(), thumbnailOptions(QSize(300, 200))}) {
            const LoadResult result = loadImageData(c.bytes, ImageFormat::Jpeg2000, options);
            EXPECT_EQ(result.status, LoadStatus::Failed);
            EXPECT_FALSE(result.hasImage());
            EXPECT_FALSE(result.error.isEmpty());
            EXPECT_TRUE(result.error.contains(QLatin1String(c.error))) << result.error.toStdString();
            EXPECT_EQ(reservedDecodeMemory(), 0);
        }
    }
}

// A tile larger than the image covers just the image: the file decodes as
// the one whose tile is the image.
TEST(Jpeg2000Bounds, TileLargerThanTheImageIsTheImage)
{
    const QImage image = gradientImage(16, 16);
    for (OPJ_CODEC_FORMAT codec : {OPJ_CODEC_J2K, OPJ_CODEC_JP2}) {
        SCOPED_TRACE(int(codec));
        const QByteArray plain = encodeJpeg2000(image, {codec, 3, 0});
        const QByteArray bigTile = withSiz(plain, 16, 16, 16384, 16384);
        ASSERT_NE(plain, bigTile);
        const LoadResult result = loadImageData(bigTile, ImageFormat::Jpeg2000);
        ASSERT_EQ(result.status, LoadStatus::Ok) << result.error.toStdString();
        expectSameImage(result.image, image);
    }
}

// Strict decoding: a file cut anywhere fails, or keeps what its whole
// tiles gave; never a crash, never a reservation left behind.
TEST(Jpeg2000Bounds, CutFilesEndCleanly)
{
    const QImage image = gradientImage(128, 96);
    const struct {
        const char *name;
        QByteArray bytes;
    } files[] = {
        {"j2k, one tile", encodeJpeg2000(image, {OPJ_CODEC_J2K, 6, 0})},
        {"jp2, one tile", encodeJpeg2000(image, {OPJ_CODEC_JP2, 6, 0})},
        {"j2k, tiles of 32", encodeJpeg2000(image, {OPJ_CODEC_J2K, 3, 32})},
    };
    for (const auto &f : files) {
        for (int tenths : {1, 3, 6, 9}) {
            SCOPED_TRACE(testing::Message() << f.name << " cut at " << tenths << "/10");
            const QByteArray cut = f.bytes.left(f.bytes.size() * tenths / 10);
            for (const LoadOptions &options : {LoadOptions(), thumbnailOptions(QSize(40, 30))}) {
                const LoadResult result = loadImageData(cut, ImageFormat::Jpeg2000, options);
                EXPECT_TRUE(result.status == LoadStatus::Failed || result.status == LoadStatus::Partial);
                EXPECT_EQ(result.hasImage(), result.status == LoadStatus::Partial);
                EXPECT_FALSE(result.error.isEmpty());
                EXPECT_EQ(reservedDecodeMemory(), 0);
            }
        }
    }
}

// The component planes OpenJPEG decodes into are held in the budget while
// it works: at least 4 bytes a sample.
TEST(Jpeg2000Bounds, PlanesAreReservedWhileDecoding)
{
    const QByteArray bytes = encodeJpeg2000(gradientImage(200, 100), {OPJ_CODEC_J2K, 4, 0});
    qint64 reservedAtStart = 0;
    LoadOptions options;
    options.progress = [&reservedAtStart](int percent) {
        if (percent == 0)
            reservedAtStart = reservedDecodeMemory();
    };
    const LoadResult result = loadImageData(bytes, ImageFormat::Jpeg2000, options);
    ASSERT_EQ(result.status, LoadStatus::Ok) << result.error.toStdString();
    EXPECT_GE(reservedAtStart, qint64(200) * 100 * 3 * 4);
    EXPECT_EQ(reservedDecodeMemory(), 0);
}

TEST(Jpeg2000Bounds, MemoryAndFileReadsAgree)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage translucent = gradientImage(37, 23).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < translucent.height(); ++y) {
        for (int x = 0; x < translucent.width(); ++x) {
            const QRgb p = translucent.pixel(x, y);
            translucent.setPixel(x, y, qRgba(qRed(p), qGreen(p), qBlue(p), (x * 7 + y) % 256));
        }
    }
    const QByteArray tiled = encodeJpeg2000(gradientImage(90, 70), {OPJ_CODEC_J2K, 3, 32});
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"j2k", encodeJpeg2000(gradientImage(61, 45), {OPJ_CODEC_J2K, 4, 0})},
        {"jp2 with alpha", encodeJpeg2000(translucent, {OPJ_CODEC_JP2, 3, 0})},
        {"tiled j2k", tiled},
        {"cut tiled j2k", tiled.left(tiled.size() / 2)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(dir.path(), QStringLiteral("f.j2k"), c.bytes);
        for (const LoadOptions &options : {LoadOptions(), thumbnailOptions(QSize(20, 15))}) {
            const LoadResult fromFile = loadImage(path, options);
            const LoadResult fromMemory = loadImageData(c.bytes, ImageFormat::Jpeg2000, options);
            EXPECT_EQ(fromFile.status, fromMemory.status);
            EXPECT_EQ(fromFile.fullSize, fromMemory.fullSize);
            EXPECT_EQ(fromFile.error, fromMemory.error);
            if (fromFile.hasImage() || fromMemory.hasImage())
                expectSameImage(fromMemory.image, fromFile.image);
        }
    }
    const LoadResult whole = loadImageData(tiled, ImageFormat::Jpeg2000);
    ASSERT_EQ(whole.status, LoadStatus::Ok) << whole.error.toStdString();
    expectSameImage(whole.image, gradientImage(90, 70));
}

// ---- TIFF --------------------------------------------------------------------

// Strips of several rows, one strip for the whole image, tiles with partial
// edge tiles, bottom-up strips: each decodes to the rows as stored, from a
// file and from memory alike.
TEST(TiffBounds, StripsAndTilesDecodeRowsWhereTheyBelong)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage image = gradientImage(45, 37);
    const struct {
        const char *name;
        TiffLayout layout;
    } cases[] = {
        {"strips of 4 rows, LZW", {COMPRESSION_LZW, ORIENTATION_TOPLEFT, 4, 0}},
        {"libtiff's default strips, uncompressed", {COMPRESSION_NONE, ORIENTATION_TOPLEFT, 0, 0}},
        {"one strip, Deflate", {COMPRESSION_ADOBE_DEFLATE, ORIENTATION_TOPLEFT, 37, 0}},
        {"tiles of 16, LZW", {COMPRESSION_LZW, ORIENTATION_TOPLEFT, 0, 16}},
        {"bottom-up strips of 5 rows", {COMPRESSION_NONE, ORIENTATION_BOTLEFT, 5, 0}},
        {"bottom-up tiles of 16", {COMPRESSION_PACKBITS, ORIENTATION_BOTLEFT, 0, 16}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = encodeTiff(dir, image, c.layout);
        ASSERT_FALSE(bytes.isEmpty());
        const LoadResult fromMemory = loadImageData(bytes, ImageFormat::Tiff);
        ASSERT_EQ(fromMemory.status, LoadStatus::Ok) << fromMemory.error.toStdString();
        expectSameImage(fromMemory.image, image);
        const LoadResult fromFile = loadImage(writeFile(dir.path(), QStringLiteral("f.tif"), bytes));
        ASSERT_EQ(fromFile.status, LoadStatus::Ok) << fromFile.error.toStdString();
        expectSameImage(fromFile.image, image);
        const LoadResult cutFromMemory = loadImageData(bytes.left(bytes.size() / 2), ImageFormat::Tiff);
        const LoadResult cutFromFile =
            loadImage(writeFile(dir.path(), QStringLiteral("cut.tif"), bytes.left(bytes.size() / 2)));
        EXPECT_EQ(cutFromMemory.status, cutFromFile.status);
        if (cutFromMemory.hasImage() && cutFromFile.hasImage())
            expectSameImage(cutFromMemory.image, cutFromFile.image);
    }
}

// 16384 x 16384 in one strip of a few bytes: libtiff's strip buffer alone
// would be up to 805 MB and a band of rows 1 GB. Refused before the sink
// starts, nothing reserved, no large allocation.
TEST(TiffBounds, HeaderOnlyBombsAreRefusedBeforeAllocating)
{
    const struct {
        const char *name;
        QByteArray bytes;
        const char *error;
    } cases[] = {
        {"RGB, LZW", tiffClaimingOneStrip(16384, 16384, 3, 8, COMPRESSION_LZW), "too short for its size"},
        {"grey, Deflate", tiffClaimingOneStrip(16384, 16384, 1, 8, COMPRESSION_ADOBE_DEFLATE), "too short"},
        {"grey, JPEG", tiffClaimingOneStrip(16384, 16384, 1, 8, COMPRESSION_JPEG), "too large"},
        {"bilevel, LZW", tiffClaimingOneStrip(16384, 16384, 1, 1, COMPRESSION_LZW), "too short for its size"},
        {"bilevel, PackBits", tiffClaimingOneStrip(16384, 16384, 1, 1, COMPRESSION_PACKBITS), "too short"},
        {"2^20 + 1 wide", tiffClaimingOneStrip((1u << 20) + 1, 1, 1, 8, COMPRESSION_NONE), "too large"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.bytes.size(), 256);
        const qint64 peakBefore = peakResidentBytes();
        MemoryByteSource source(c.bytes);
        RecordingSink sink;
        const LoadResult result = detail::readTiff(source, thumbnailOptions(QSize(300, 200)), sink);
        EXPECT_EQ(result.status, LoadStatus::Failed);
        EXPECT_EQ(sink.starts, 0);
        EXPECT_TRUE(result.error.contains(QLatin1String(c.error))) << result.error.toStdString();
        EXPECT_LT(peakResidentBytes() - peakBefore, qint64(32) << 20);
        EXPECT_EQ(reservedDecodeMemory(), 0);
        EXPECT_EQ(loadImageData(c.bytes, ImageFormat::Tiff).status, LoadStatus::Failed);
    }
}

// A bilevel page in one strip whose rows, as pixels, are more than the
// budget holds: decoded a part of the strip at a time, every row in place.
TEST(TiffBounds, StripTooTallToHoldIsReadInPieces)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const uint32_t w = 16384, h = 3100;  // 203 MB as 32-bit pixels
    const auto black = [](int x, int y) { return (x / 8 + y) % 3 == 0 || y == int(h) - 1; };
    const QString path = dir.filePath(QStringLiteral("page.tif"));
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
    std::vector<uint8_t> row(w / 8);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t i = 0; i < w / 8; ++i)
            row[i] = black(int(i * 8), int(y)) ? 0xff : 0x00;
        ASSERT_EQ(TIFFWriteScanline(tif, row.data(), y, 0), 1);
    }
    TIFFClose(tif);

    const QByteArray bytes = readFile(path);
    MemoryByteSource source(bytes);
    CheckingSink sink([&black](int x, int y) { return black(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255); });
    const LoadResult result = detail::readTiff(source, thumbnailOptions(QSize(160, 31)), sink);
    ASSERT_EQ(result.status, LoadStatus::Ok) << result.error.toStdString();
    EXPECT_EQ(sink.rowsPut(), int(h));
    EXPECT_EQ(reservedDecodeMemory(), 0);
}

// Strict decoding refuses the tile-part the file ends in; the tiles before
// it still decode, and rows of tiles never reached are background.
TEST(Jpeg2000Bounds, CutTiledFileKeepsItsWholeRowsOfTiles)
{
    const QImage image = gradientImage(128, 96);  // 4 x 3 tiles of 32
    const QRgb background = qRgb(1, 2, 3);
    for (OPJ_CODEC_FORMAT codec : {OPJ_CODEC_J2K, OPJ_CODEC_JP2}) {
        SCOPED_TRACE(int(codec));
        const QByteArray whole = encodeJpeg2000(image, {codec, 3, 32});
        const QByteArray cut = whole.left(whole.size() * 6 / 10);
        LoadOptions options;
        options.background = background;
        const LoadResult result = loadImageData(cut, ImageFormat::Jpeg2000, options);
        ASSERT_EQ(result.status, LoadStatus::Partial) << result.error.toStdString();
        EXPECT_FALSE(result.error.isEmpty());
        ASSERT_EQ(result.image.size(), image.size());
        for (int y = 0; y < 32; ++y) {
            ASSERT_EQ(std::memcmp(result.image.constScanLine(y), image.constScanLine(y), 128 * 4), 0) << "row " << y;
        }
        for (int x = 0; x < 128; ++x)
            ASSERT_EQ(result.image.pixel(x, 95), background) << "bottom row, x " << x;

        const LoadResult small = loadImageData(cut, ImageFormat::Jpeg2000, thumbnailOptions(QSize(32, 24)));
        EXPECT_EQ(small.status, LoadStatus::Partial) << small.error.toStdString();
        EXPECT_EQ(small.image.size(), QSize(32, 24));
        EXPECT_EQ(reservedDecodeMemory(), 0);
    }
}

// One strip larger than libtiff may take freely (4800 x 4800 RGB, 66 MB):
// its buffer and the band of rows come out of the decode budget, and it
// decodes.
TEST(TiffBounds, LargeStripIsDecodedWithinTheBudget)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const uint32_t side = 4800;
    const QString path = dir.filePath(QStringLiteral("flat.tif"));
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, side);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, side);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, side);
    std::vector<uint8_t> row(size_t(side) * 3);
    for (size_t i = 0; i < row.size(); i += 3) {
        row[i] = 30;
        row[i + 1] = 140;
        row[i + 2] = 220;
    }
    for (uint32_t y = 0; y < side; ++y)
        ASSERT_EQ(TIFFWriteScanline(tif, row.data(), y, 0), 1);
    TIFFClose(tif);

    LoadOptions options = thumbnailOptions(QSize(48, 48));
    qint64 reservedAtStart = 0;
    options.progress = [&reservedAtStart](int percent) {
        if (percent == 0)
            reservedAtStart = reservedDecodeMemory();
    };
    const LoadResult result = loadImage(path, options);
    ASSERT_EQ(result.status, LoadStatus::Ok) << result.error.toStdString();
    EXPECT_EQ(result.fullSize, QSize(int(side), int(side)));
    EXPECT_EQ(result.image.pixel(24, 24), qRgb(30, 140, 220));
    EXPECT_GE(reservedAtStart, qint64(side) * side * (3 + 4));
    EXPECT_EQ(reservedDecodeMemory(), 0);
}
