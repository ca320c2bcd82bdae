// The PNG and GIF readers stream rows into the loader's sink: files that
// declare more than they hold are refused before anything large is
// allocated, interlaced rows land where they belong (an interlaced PNG
// buffering only its even rows), and memory reads the same as a file. Fixtures are encoded in memory by libpng and giflib.

#include "ImageLoader.h"
#include "MemoryBudget.h"
#include "CancelProbe.h"
#include "PngFixtures.h"
#include "RowSink.h"
#include "TestImages.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gif_lib.h>

#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#endif

using namespace orlin::imageio;
using orlin::test::gradientImage;
using orlin::test::png::encodePng;
using orlin::test::writeFile;

namespace {

using Bytes = std::vector<uint8_t>;

// ---- Encoding in memory ---------------------------------------------------

// Index i shows this colour: every row of a fixture whose row y uses index
// y tells where it landed.
QRgb paletteColour(int i) { return qRgb(i, 255 - i, (i * 7) & 0xff); }

struct GifLayout {
    QSize screen;
    QRect frame;
    bool interlaced = false;
    std::function<uint8_t(int x, int y)> index;  // frame coordinates
};

int appendGifBytes(GifFileType *gif, const GifByteType *data, int length)
{
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(data), length);
    return length;
}

QByteArray encodeGif(const GifLayout &layout)
{
    QByteArray out;
    int error = 0;
    GifFileType *gif = EGifOpen(&out, appendGifBytes, &error);
    if (!gif) {
        ADD_FAILURE() << "cannot open the GIF encoder";
        return {};
    }
    std::vector<GifColorType> colours(256);
    for (int i = 0; i < 256; ++i)
        colours[size_t(i)] = {uint8_t(qRed(paletteColour(i))), uint8_t(qGreen(paletteColour(i))),
                              uint8_t(qBlue(paletteColour(i)))};
    ColorMapObject *map = GifMakeMapObject(256, colours.data());
    bool written = EGifPutScreenDesc(gif, layout.screen.width(), layout.screen.height(), 8, 0, map) == GIF_OK &&
                   EGifPutImageDesc(gif, layout.frame.x(), layout.frame.y(), layout.frame.width(), layout.frame.height(),
                                    layout.interlaced, nullptr) == GIF_OK;
    GifFreeMapObject(map);
    // The encoder takes rows in the order they are stored: pass by pass
    // for an interlaced frame.
    std::vector<int> order;
    const int start[] = {0, 4, 2, 1};
    const int step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < (layout.interlaced ? 4 : 1); ++pass) {
        for (int y = layout.interlaced ? start[pass] : 0; y < layout.frame.height(); y += layout.interlaced ? step[pass] : 1)
            order.push_back(y);
    }
    Bytes row(size_t(layout.frame.width()));
    for (int y : order) {
        for (int x = 0; x < layout.frame.width(); ++x)
            row[size_t(x)] = layout.index(x, y);
        written = written && EGifPutLine(gif, row.data(), layout.frame.width()) == GIF_OK;
    }
    written = EGifCloseFile(gif, &error) == GIF_OK && written;
    EXPECT_TRUE(written) << "GIF error " << error;
    return out;
}

// ---- Crafted headers ------------------------------------------------------

quint32 pngCrc(const char *data, int size)
{
    quint32 crc = 0xffffffffu;
    for (int i = 0; i < size; ++i) {
        crc ^= quint8(data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void putBigEndian32(QByteArray &bytes, int offset, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char(value >> (24 - 8 * i));
}

// A small real PNG whose IHDR claims width x height, its CRC mended.
QByteArray pngClaiming(quint32 width, quint32 height, bool interlaced)
{
    QByteArray bytes = encodePng(QImage(8, 8, QImage::Format_RGB32), interlaced, 9);
    putBigEndian32(bytes, 16, width);
    putBigEndian32(bytes, 20, height);
    putBigEndian32(bytes, 29, pngCrc(bytes.constData() + 12, 17));
    return bytes;
}

// A small real GIF whose screen and frame both claim side x side.
QByteArray gifClaiming(int side)
{
    QByteArray bytes =
        encodeGif({QSize(16, 16), QRect(0, 0, 16, 16), false, [](int x, int y) { return uint8_t((x + y) & 3); }});
    const auto putLittleEndian16 = [&bytes](int offset, int value) {
        bytes[offset] = char(value & 0xff);
        bytes[offset + 1] = char(value >> 8);
    };
    putLittleEndian16(6, side);
    putLittleEndian16(8, side);
    const int flags = quint8(bytes[10]);
    const int descriptor = 13 + ((flags & 0x80) ? 3 << ((flags & 7) + 1) : 0);
    EXPECT_EQ(bytes[descriptor], ',');
    putLittleEndian16(descriptor + 5, side);
    putLittleEndian16(descriptor + 7, side);
    return bytes;
}

// The process's peak resident memory so far; 0 where it cannot be read.
qint64 peakResidentBytes()
{
#if defined(Q_OS_LINUX)
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0)
        return qint64(usage.ru_maxrss) * 1024;
#endif
    return 0;
}

LoadOptions resampledTo(QSize size)
{
    LoadOptions options;
    options.resampleTo = [size](QSize) { return size; };
    return options;
}

// A picture that compresses like a photo, a little: smooth with noise.
QImage photoLike(int w, int h, bool alpha = false)
{
    QImage image(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    quint32 state = 99;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            state = state * 1103515245u + 12345u;
            const int noise = int(state >> 28);
            image.setPixel(x, y, qRgba((x * 255 / w + noise) & 0xff, (y * 255 / h) & 0xff, (x + y + noise) & 0xff,
                                       alpha ? (x * 13 + y * 7) & 0xff : 0xff));
        }
    }
    return image;
}

}  // namespace

// Headers that declare far more than their bytes hold: refused at once,
// with nothing reserved and no whole-image allocation on the way.
TEST(PngGifBounds, HeaderOnlyBombsAreRefusedBeforeAllocating)
{
    const struct {
        const char *name;
        QByteArray bytes;
        ImageFormat format;
        const char *error;
    } cases[] = {
        {"png 16384 x 16384", pngClaiming(16384, 16384, false), ImageFormat::Png, "too large for its data"},
        {"interlaced png 16384 x 16384", pngClaiming(16384, 16384, true), ImageFormat::Png, "too large for its data"},
        {"png 2^20 + 1 wide", pngClaiming((1u << 20) + 1, 1, false), ImageFormat::Png, "too large"},
        {"gif 16384 x 16384", gifClaiming(16384), ImageFormat::Gif, "too large for its data"},
        {"gif 1 x 8000 frame on a 20000 wide screen",
         encodeGif({QSize(20000, 8000), QRect(0, 0, 1, 8000), false, [](int, int) { return 1; }}), ImageFormat::Gif,
         "too large for its data"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.bytes.size(), 1000);
        const qint64 peakBefore = peakResidentBytes();
        for (const LoadOptions &options : {LoadOptions(), resampledTo(QSize(100, 100))}) {
            const LoadResult result = loadImageData(c.bytes, c.format, options);
            EXPECT_EQ(result.status, LoadStatus::Failed);
            EXPECT_FALSE(result.hasImage());
            EXPECT_TRUE(result.error.contains(QLatin1String(c.error))) << result.error.toStdString();
        }
        EXPECT_LT(peakResidentBytes() - peakBefore, qint64(64) << 20);
        EXPECT_EQ(reservedDecodeMemory(), 0);
    }
}

// The data check bounds what deflate and LZW can possibly do: images that
// compress as far as their coders go still decode whole.
TEST(PngGifBounds, FlatImagesAreNotMistakenForBombs)
{
    QImage flat(3000, 2000, QImage::Format_RGB32);
    flat.fill(qRgb(40, 90, 200));
    const QByteArray png = encodePng(flat, false, 9);
    const QByteArray gif = encodeGif({QSize(3000, 2000), QRect(0, 0, 3000, 2000), false, [](int, int) { return 7; }});
    const struct {
        const char *name;
        QByteArray bytes;
        ImageFormat format;
        QRgb colour;
    } cases[] = {
        {"png", png, ImageFormat::Png, qRgb(40, 90, 200)},
        {"gif", gif, ImageFormat::Gif, paletteColour(7)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const LoadResult result = loadImageData(c.bytes, c.format, resampledTo(QSize(30, 20)));
        ASSERT_EQ(result.status, LoadStatus::Ok) << result.error.toStdString();
        EXPECT_EQ(result.fullSize, QSize(3000, 2000));
        ASSERT_EQ(result.image.size(), QSize(30, 20));
        EXPECT_EQ(result.image.pixel(15, 10), c.colour);
    }
    // A small first frame on a larger, transparent screen, as an animation
    // starts, in a file of a few hundred bytes.
    const QByteArray sprite =
        encodeGif({QSize(3000, 2000), QRect(1500, 1000, 16, 16), false, [](int x, int) { return uint8_t(x); }});
    ASSERT_LT(sprite.size(), 1000);
    const LoadResult result = loadImageData(sprite, ImageFormat::Gif, resampledTo(QSize(300, 200)));
    EXPECT_EQ(result.status, LoadStatus::Ok) << result.error.toStdString();
}

TEST(PngGifBounds, InterlacedPngDecodesLikePlainPng)
{
    const struct {
        const char *name;
        QImage image;
    } cases[] = {
        {"RGB 37 x 23", gradientImage(37, 23)},
        {"RGBA 9 x 5", photoLike(9, 5, true)},
        {"1 x 1", gradientImage(1, 1)},
        {"one column", gradientImage(1, 13)},
        {"one row", gradientImage(13, 1)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray plain = encodePng(c.image, false);
        const QByteArray interlaced = encodePng(c.image, true);
        for (const LoadOptions &options : {LoadOptions(), resampledTo(QSize(5, 3))}) {
            const LoadResult a = loadImageData(plain, ImageFormat::Png, options);
            const LoadResult b = loadImageData(interlaced, ImageFormat::Png, options);
            ASSERT_EQ(a.status, LoadStatus::Ok) << a.error.toStdString();
            ASSERT_EQ(b.status, LoadStatus::Ok) << b.error.toStdString();
            EXPECT_EQ(a.image, b.image);
        }
        EXPECT_EQ(loadImageData(plain, ImageFormat::Png).image.convertToFormat(c.image.format()), c.image);
        EXPECT_EQ(reservedDecodeMemory(), 0);
    }
}

// Row y of every fixture uses palette index y, so each row shows where it
// landed; interlaced and plain files of the same frame must agree.
TEST(PngGifBounds, InterlacedGifRowsLandInPlace)
{
    const struct {
        const char *name;
        QSize screen;
        QRect frame;
    } cases[] = {
        {"37 rows filling the screen", QSize(3, 37), QRect(0, 0, 3, 37)},
        {"frame at an offset", QSize(9, 30), QRect(2, 5, 4, 21)},
        {"frame past the bottom", QSize(4, 10), QRect(0, 3, 4, 12)},
        {"a single row", QSize(5, 1), QRect(0, 0, 5, 1)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        GifLayout layout{c.screen, c.frame, false, [](int, int y) { return uint8_t(y); }};
        const QByteArray plain = encodeGif(layout);
        layout.interlaced = true;
        const QByteArray interlaced = encodeGif(layout);
        const LoadResult a = loadImageData(plain, ImageFormat::Gif);
        const LoadResult b = loadImageData(interlaced, ImageFormat::Gif);
        ASSERT_EQ(b.status, LoadStatus::Ok) << b.error.toStdString();
        ASSERT_EQ(b.image.size(), c.screen);
        EXPECT_EQ(a.image, b.image);
        for (int y = 0; y < c.screen.height(); ++y) {
            for (int x = 0; x < c.screen.width(); ++x) {
                const bool inFrame = c.frame.contains(x, y);
                const QRgb expected = inFrame ? paletteColour(y - c.frame.y()) : qRgba(0, 0, 0, 0);
                ASSERT_EQ(b.image.pixel(x, y), expected) << "pixel (" << x << ", " << y << ")";
            }
        }
    }
}

TEST(PngGifBounds, MemoryReadsLikeTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage picture = photoLike(61, 45, true);
    const auto byRow = [](int x, int y) { return uint8_t(x * 3 + y); };
    const struct {
        const char *name;
        const char *fileName;
        QByteArray bytes;
        ImageFormat format;
    } cases[] = {
        {"png", "plain.png", encodePng(picture, false), ImageFormat::Png},
        {"interlaced png", "adam7.png", encodePng(picture, true), ImageFormat::Png},
        {"gif", "plain.gif", encodeGif({QSize(61, 45), QRect(0, 0, 61, 45), false, byRow}), ImageFormat::Gif},
        {"interlaced gif at an offset", "offset.gif", encodeGif({QSize(61, 45), QRect(3, 4, 50, 40), true, byRow}),
         ImageFormat::Gif},
        // Stored deflate: libpng reads a chunk at a time, a cut one gives nothing.
        {"cut png", "cut.png", encodePng(gradientImage(200, 150), false, 0).chopped(30000), ImageFormat::Png},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const LoadResult fromFile = loadImage(writeFile(dir.path(), QString::fromLatin1(c.fileName), c.bytes));
        const LoadResult fromMemory = loadImageData(c.bytes, c.format);
        ASSERT_TRUE(fromFile.hasImage()) << fromFile.error.toStdString();
        EXPECT_EQ(fromFile.status, c.fileName == QLatin1String("cut.png") ? LoadStatus::Partial : LoadStatus::Ok);
        EXPECT_EQ(fromMemory.status, fromFile.status);
        EXPECT_EQ(fromMemory.fullSize, fromFile.fullSize);
        EXPECT_EQ(fromMemory.image, fromFile.image);
    }
}

// A file cut short keeps what it delivered: the plain files' top rows, the
// interlaced files' coarse passes; what never came is the background, and
// outside a GIF frame the screen stays transparent.
TEST(PngGifBounds, TruncatedFilesKeepTheirDecodedRows)
{
    const int w = 128, h = 128;
    const QImage picture = photoLike(w, h);
    const auto noise = [](int x, int y) { return uint8_t((x * 2654435761u + y * 40503u) >> 7); };
    const QRgb background = qRgb(1, 2, 3);
    const QRgb clear = qRgba(0, 0, 0, 0);
    const struct {
        const char *name;
        QByteArray whole;
        ImageFormat format;
        double keep;      // the share of the file kept
        QPoint decoded;   // a pixel the cut file still has
        QPoint lost;      // a pixel it lost
        QPoint outside;   // a pixel outside the frame on a lost row; (-1, -1): none
    } cases[] = {
        {"png", encodePng(picture, false, 0), ImageFormat::Png, 0.6, QPoint(5, 0), QPoint(5, h - 1), QPoint(-1, -1)},
        // Adam7's first five passes are a quarter of the pixels, the sixth another quarter.
        {"interlaced png", encodePng(picture, true, 0), ImageFormat::Png, 0.4, QPoint(8, 8), QPoint(5, h - 1),
         QPoint(-1, -1)},
        {"gif", encodeGif({QSize(w, h), QRect(0, 0, w, h), false, noise}), ImageFormat::Gif, 0.6, QPoint(5, 0),
         QPoint(5, h - 1), QPoint(-1, -1)},
        // The first three passes are every other row; the fourth brings the odd ones.
        {"interlaced gif", encodeGif({QSize(w, h), QRect(0, 0, w, h), true, noise}), ImageFormat::Gif, 0.6,
         QPoint(5, 8), QPoint(5, h - 1), QPoint(-1, -1)},
        {"gif frame narrower than the screen", encodeGif({QSize(w + 10, h), QRect(4, 0, w, h), false, noise}),
         ImageFormat::Gif, 0.6, QPoint(9, 0), QPoint(9, h - 1), QPoint(1, h - 1)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray cut = c.whole.left(int(c.whole.size() * c.keep));
        LoadOptions options;
        options.background = background;
        const LoadResult complete = loadImageData(c.whole, c.format, options);
        const LoadResult result = loadImageData(cut, c.format, options);
        ASSERT_EQ(complete.status, LoadStatus::Ok) << complete.error.toStdString();
        ASSERT_EQ(result.status, LoadStatus::Partial) << result.error.toStdString();
        EXPECT_FALSE(result.error.isEmpty());
        ASSERT_EQ(result.image.size(), complete.image.size());
        EXPECT_EQ(result.image.pixel(c.decoded), complete.image.pixel(c.decoded));
        EXPECT_EQ(result.image.pixel(c.lost), background);
        if (c.outside.x() >= 0) {
            EXPECT_EQ(result.image.pixel(c.outside), clear);
        }

        LoadOptions small = resampledTo(QSize(100, 100));
        small.background = background;
        const LoadResult resampled = loadImageData(cut, c.format, small);
        EXPECT_EQ(resampled.status, LoadStatus::Partial);
        EXPECT_EQ(resampled.image.size(), QSize(100, 100));
        EXPECT_EQ(reservedDecodeMemory(), 0);
    }
}

// An interlaced PNG holds its whole-image reservation only while decoding:
// a cancel partway gives it back.
TEST(PngGifBounds, CancelledInterlacedPngReleasesItsMemory)
{
    const QByteArray bytes = encodePng(photoLike(64, 256), true);
    orlin::test::CancelProbe probe;
    const LoadResult result = loadImageData(bytes, ImageFormat::Png, probe.options);
    EXPECT_EQ(result.status, LoadStatus::Failed);
    EXPECT_EQ(result.error.toStdString(), kCancelledError);
    EXPECT_GE(probe.setAt, 20);
    EXPECT_EQ(probe.reportsAfter, 0);
    EXPECT_EQ(reservedDecodeMemory(), 0);
}

// Adam7's last pass brings the odd rows whole, so the reader buffers only
// the even rows: half the image, and nothing for a plain file.
TEST(PngGifBounds, InterlacedPngReservesOnlyItsEvenRows)
{
    const struct {
        const char *name;
        QSize size;
        bool interlaced;
        qint64 reserved;
    } cases[] = {
        {"even height", QSize(64, 256), true, 128 * 64 * 4},
        {"odd height", QSize(131, 97), true, 49 * 131 * 4},
        {"one row", QSize(13, 1), true, 13 * 4},
        {"plain", QSize(64, 256), false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage picture = photoLike(c.size.width(), c.size.height());
        const QByteArray bytes = encodePng(picture, c.interlaced);
        qint64 peak = 0;
        LoadOptions options;
        options.progress = [&peak](int) { peak = std::max(peak, reservedDecodeMemory()); };
        const LoadResult result = loadImageData(bytes, ImageFormat::Png, options);
        ASSERT_EQ(result.status, LoadStatus::Ok) << result.error.toStdString();
        EXPECT_EQ(result.image.convertToFormat(QImage::Format_RGB32), picture);
        EXPECT_EQ(peak, c.reserved);
        EXPECT_EQ(reservedDecodeMemory(), 0);
    }
}

// An interlaced file cut in any pass decodes, at full size and resampled,
// to what the reader gave when it kept the whole image: coarse passes kept
// on the even rows, the odd rows the last pass never brought left to the
// background. The reference decodes into a whole-image buffer and hands
// every row of it to the loader's kind of sink.
TEST(PngGifBounds, CutInterlacedPngMatchesTheWholeBufferDecode)
{
    const QRgb background = qRgb(1, 2, 3);
    const struct {
        const char *name;
        QImage image;
    } images[] = {
        {"RGB 128 x 128", photoLike(128, 128)},
        {"RGBA 131 x 97", photoLike(131, 97, true)},
    };
    // Stored rows: passes one to five are a quarter of the data, the sixth
    // the next quarter, the last the second half. libpng reads 8 KB at a
    // time, so the first cut keeps more than that.
    const struct {
        const char *name;
        double keep;
        bool reachesLastPass;
    } cuts[] = {
        {"in the first passes", 0.2, false},
        {"in the sixth pass", 0.4, false},
        {"early in the last pass", 0.75, true},
        {"late in the last pass", 0.95, true},
    };
    for (const auto &image : images) {
        const QByteArray whole = encodePng(image.image, true, 0);
        const QSize size = image.image.size();
        for (const auto &cut : cuts) {
            SCOPED_TRACE(std::string(image.name) + ", cut " + cut.name);
            const QByteArray bytes = whole.left(int(whole.size() * cut.keep));
            const orlin::test::png::WholeBufferDecode reference =
                orlin::test::png::decodeWholeBuffer(bytes, size, background);
            ASSERT_FALSE(reference.complete);
            ASSERT_GT(reference.rowsRead, 0);
            const QRgb *secondRow = reference.pixels.data() + size.width();
            EXPECT_EQ(std::any_of(secondRow, secondRow + size.width(), [&](QRgb p) { return p != background; }),
                      cut.reachesLastPass);

            LoadOptions full;
            full.background = background;
            LoadOptions resampled = resampledTo(QSize(50, 40));
            resampled.background = background;
            for (const LoadOptions &options : {full, resampled}) {
                const std::unique_ptr<RowSink> sink = makeRowSink(options);
                ASSERT_TRUE(sink->start(size, size, image.image.hasAlphaChannel()));
                for (int y = 0; y < size.height(); ++y)
                    sink->putRow(y, reference.pixels.data() + size_t(y) * size_t(size.width()));
                const QImage expected = sink->finish(background);

                const LoadResult result = loadImageData(bytes, ImageFormat::Png, options);
                ASSERT_EQ(result.status, LoadStatus::Partial) << result.error.toStdString();
                EXPECT_EQ(result.fullSize, size);
                EXPECT_EQ(result.image, expected);
                EXPECT_EQ(reservedDecodeMemory(), 0);
            }
        }
    }
}
