// The WebP reader and header probe. Fixtures are encoded in the test by
// libwebp (stills by its simple encoder, animations by its animation
// encoder, EXIF chunks added by its muxer), so the pixels each holds are
// known.

#include "HeaderProbes.h"
#include "ImageHeader.h"
#include "ImageLoader.h"
#include "MemoryBudget.h"
#include "Readers.h"
#include "CancelProbe.h"
#include "ReaderProbes.h"
#include "TestImages.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <vector>

#include <webp/encode.h>
#include <webp/mux.h>

using namespace orlin::imageio;
using orlin::test::gradientImage;
using orlin::test::writeFile;

namespace {

enum class Coding { Lossy, Lossless };

// ---- Fixtures -------------------------------------------------------------

QByteArray takeWebPOutput(uint8_t *out, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(out), qsizetype(size));
    WebPFree(out);
    EXPECT_FALSE(bytes.isEmpty()) << "libwebp did not encode";
    return bytes;
}

// A still image through libwebp's simple encoder: RGBA when the image has
// an alpha channel, else RGB.
QByteArray encodeStill(const QImage &image, Coding coding, float quality = 90)
{
    const bool alpha = image.hasAlphaChannel();
    const QImage bytes = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    const int w = bytes.width(), h = bytes.height(), stride = int(bytes.bytesPerLine());
    uint8_t *out = nullptr;
    size_t size = 0;
    if (coding == Coding::Lossless)
        size = alpha ? WebPEncodeLosslessRGBA(bytes.constBits(), w, h, stride, &out)
                     : WebPEncodeLosslessRGB(bytes.constBits(), w, h, stride, &out);
    else
        size = alpha ? WebPEncodeRGBA(bytes.constBits(), w, h, stride, quality, &out)
                     : WebPEncodeRGB(bytes.constBits(), w, h, stride, quality, &out);
    return takeWebPOutput(out, size);
}

// A lossless animation of the given frames, 100 ms each.
QByteArray encodeAnimation(const std::vector<QImage> &frames)
{
    const QSize canvas = frames.front().size();
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    WebPAnimEncoder *encoder = WebPAnimEncoderNew(canvas.width(), canvas.height(), &options);
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    int timestamp = 0;
    bool added = encoder != nullptr;
    for (const QImage &frame : frames) {
        const QImage rgba = frame.convertToFormat(QImage::Format_RGBA8888);
        WebPPicture picture;
        WebPPictureInit(&picture);
        picture.use_argb = 1;
        picture.width = rgba.width();
        picture.height = rgba.height();
        added = added && WebPPictureImportRGBA(&picture, rgba.constBits(), int(rgba.bytesPerLine())) &&
                WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
        WebPPictureFree(&picture);
        timestamp += 100;
    }
    WebPData data;
    WebPDataInit(&data);
    added = added && WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr) && WebPAnimEncoderAssemble(encoder, &data);
    EXPECT_TRUE(added) << "libwebp did not encode the animation";
    QByteArray bytes(reinterpret_cast<const char *>(data.bytes), qsizetype(data.size));
    WebPDataClear(&data);
    WebPAnimEncoderDelete(encoder);
    return bytes;
}

// A little-endian TIFF block whose only tag is the orientation.
QByteArray exifOrientationBlock(int orientation)
{
    QByteArray tiff("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 18);
    return tiff.append(char(orientation)).append(QByteArray(6, '\0'));
}

// The file with an EXIF chunk added by libwebp's muxer (which writes the
// VP8X header that announces it).
QByteArray withExifChunk(const QByteArray &webp, const QByteArray &exif)
{
    const WebPData image{reinterpret_cast<const uint8_t *>(webp.constData()), size_t(webp.size())};
    WebPMux *mux = WebPMuxCreate(&image, 1);
    const WebPData chunk{reinterpret_cast<const uint8_t *>(exif.constData()), size_t(exif.size())};
    WebPData out;
    WebPDataInit(&out);
    const bool made = mux && WebPMuxSetChunk(mux, "EXIF", &chunk, 1) == WEBP_MUX_OK &&
                      WebPMuxAssemble(mux, &out) == WEBP_MUX_OK;
    EXPECT_TRUE(made) << "libwebp's muxer did not add the EXIF chunk";
    QByteArray bytes(reinterpret_cast<const char *>(out.bytes), qsizetype(out.size));
    WebPDataClear(&out);
    WebPMuxDelete(mux);
    return bytes;
}

void putLittleEndian(QByteArray &bytes, qsizetype at, quint32 value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xff);
}

quint32 littleEndianAt(const QByteArray &bytes, qsizetype at)
{
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | quint8(bytes[at + i]);
    return value;
}

QByteArray withRiffSize(QByteArray webp, quint32 size)
{
    putLittleEndian(webp, 4, size, 4);
    return webp;
}

// The first chunk's size fields made to declare width x height: a lossy
// key frame's 14-bit sides, a lossless stream's sides less one, or an
// extended header's canvas less one.
QByteArray declaring(QByteArray webp, quint32 width, quint32 height)
{
    const QByteArray type = webp.mid(12, 4);
    if (type == "VP8 ") {
        putLittleEndian(webp, 26, width, 2);
        putLittleEndian(webp, 28, height, 2);
    } else if (type == "VP8L") {
        const quint32 bits = littleEndianAt(webp, 21);
        putLittleEndian(webp, 21, (bits & ~0x0fffffffu) | (width - 1) | (height - 1) << 14, 4);
    } else if (type == "VP8X") {
        putLittleEndian(webp, 24, width - 1, 3);
        putLittleEndian(webp, 27, height - 1, 3);
    }
    return webp;
}

// The gradient with alpha rising left to right, from fully transparent.
QImage gradientWithAlpha(int w, int h)
{
    QImage image = gradientImage(w, h).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = (line[x] & 0x00ffffffu) | quint32(x * 255 / (w - 1)) << 24;
    }
    return image;
}

// A canvas, transparent but for an opaque gradient block: libwebp's
// animation encoder stores such a first frame cropped to the block.
QImage blockOnClearCanvas(QSize canvas, QRect block)
{
    QImage image(canvas, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const QImage gradient = gradientImage(block.width(), block.height());
    for (int y = 0; y < block.height(); ++y) {
        for (int x = 0; x < block.width(); ++x)
            image.setPixel(block.x() + x, block.y() + y, gradient.pixel(x, y));
    }
    return image;
}

// Smooth with noise, so that it compresses like a photo: files large
// enough to be fed to the decoder in many steps.
QImage noisyImage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    quint32 state = 7;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            state = state * 1103515245u + 12345u;
            const int noise = int(state >> 26);
            image.setPixel(x, y, qRgb(x * 192 / w + noise, y * 192 / h + noise, (x + y) * 192 / (w + h) + noise));
        }
    }
    return image;
}

// ---- Checks -----------------------------------------------------------------

// Alpha within alphaTolerance, colour within colourTolerance; the colour
// of a fully transparent pixel carries no meaning and is skipped.
void expectSimilar(const QImage &actual, const QImage &expected, int colourTolerance, int alphaTolerance = 0)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb a = actual.pixel(x, y);
            const QRgb e = expected.pixel(x, y);
            const bool same = std::abs(qAlpha(a) - qAlpha(e)) <= alphaTolerance &&
                              (qAlpha(e) == 0 || orlin::test::closeColour(a, e, colourTolerance));
            if (!same) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << a << ", expected " << e;
                return;
            }
        }
    }
}

LoadResult loadWebP(const QByteArray &bytes, const LoadOptions &options = {})
{
    return loadImageData(bytes, ImageFormat::WebP, options);
}

LoadOptions leastSizeOf(QSize least)
{
    LoadOptions options;
    options.leastSize = [least](QSize) { return least; };
    return options;
}

}  // namespace

// ---- Decoding ---------------------------------------------------------------

TEST(WebPReader, DecodeMatchesTheSource)
{
    const QImage opaque = gradientImage(37, 23);
    const QImage alpha = gradientWithAlpha(37, 23);
    const QImage cropped = blockOnClearCanvas({40, 30}, {6, 9, 21, 10});
    const struct {
        const char *name;
        QByteArray bytes;
        QImage expected;
        int colourTolerance;
        int alphaTolerance;
    } cases[] = {
        {"lossy", encodeStill(opaque, Coding::Lossy), opaque, 12, 0},
        {"lossless", encodeStill(opaque, Coding::Lossless), opaque, 0, 0},
        {"lossy with alpha", encodeStill(alpha, Coding::Lossy), alpha, 12, 0},
        {"lossless with alpha", encodeStill(alpha, Coding::Lossless), alpha, 0, 0},
        {"animation, first frame whole", encodeAnimation({opaque, gradientImage(37, 23).mirrored()}), opaque, 0, 0},
        {"animation, first frame cropped to its block", encodeAnimation({cropped, QImage(opaque.scaled(40, 30))}),
         cropped, 0, 0},
        {"RIFF size short of the file", withRiffSize(encodeStill(opaque, Coding::Lossless), 20), opaque, 0, 0},
        {"RIFF size past the file", withRiffSize(encodeStill(opaque, Coding::Lossless), 0x7fffffff), opaque, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const LoadResult result = loadWebP(c.bytes);
        ASSERT_EQ(result.status, LoadStatus::Ok) << result.error.toStdString();
        EXPECT_EQ(result.fullSize, c.expected.size());
        EXPECT_EQ(result.image.hasAlphaChannel(), c.expected.hasAlphaChannel());
        expectSimilar(result.image, c.expected, c.colourTolerance, c.alphaTolerance);
    }
}

// libwebp's scaled decoding gives the smallest size of the image's shape
// that covers what the caller needs on both sides.
TEST(WebPReader, ShrinksWhileDecodingToCoverTheNeededSize)
{
    const QImage source = gradientImage(640, 480);
    const QByteArray lossy = encodeStill(source, Coding::Lossy);
    const QByteArray lossless = encodeStill(source, Coding::Lossless);
    const struct {
        const char *name;
        const QByteArray &bytes;
        QSize least;
        QSize decoded;
    } cases[] = {
        {"lossy, a quarter", lossy, {160, 120}, {160, 120}},
        {"lossy, the width binds", lossy, {100, 40}, {100, 75}},
        {"lossy, the height binds", lossy, {30, 200}, {267, 200}},
        {"lossless, the width binds", lossless, {101, 1}, {101, 76}},
        {"lossy, more than the image", lossy, {800, 600}, {640, 480}},
        {"lossy, one side more than the image", lossy, {700, 10}, {640, 480}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const LoadResult result = loadWebP(c.bytes, leastSizeOf(c.least));
        ASSERT_EQ(result.status, LoadStatus::Ok) << result.error.toStdString();
        EXPECT_EQ(result.fullSize, QSize(640, 480));
        EXPECT_EQ(result.image.size(), c.decoded);
        // The gradient, shrunk: the colour of the middle stays.
        const QImage &image = result.image;
        EXPECT_TRUE(orlin::test::closeColour(image.pixel(image.width() / 2, image.height() / 2),
                                             source.pixel(320, 240), 8));
    }
}

// The first frame keeps its place on a shrunk canvas.
TEST(WebPReader, ShrunkAnimationKeepsTheFramesPlace)
{
    const QImage cropped = blockOnClearCanvas({400, 300}, {100, 150, 200, 100});
    const LoadResult result = loadWebP(encodeAnimation({cropped, cropped.mirrored()}), leastSizeOf({100, 75}));
    ASSERT_EQ(result.status, LoadStatus::Ok) << result.error.toStdString();
    ASSERT_EQ(result.image.size(), QSize(100, 75));
    EXPECT_EQ(result.fullSize, QSize(400, 300));
    const QImage &image = result.image;
    for (const QPoint clear : {QPoint(5, 5), QPoint(24, 50), QPoint(76, 50), QPoint(50, 36), QPoint(50, 70)})
        EXPECT_EQ(qAlpha(image.pixel(clear)), 0) << clear.x() << "," << clear.y();
    for (const QPoint block : {QPoint(26, 38), QPoint(73, 38), QPoint(50, 50), QPoint(26, 61), QPoint(73, 61)})
        EXPECT_EQ(qAlpha(image.pixel(block)), 255) << block.x() << "," << block.y();
}

// A file cut short keeps the rows decoded before its end, as the whole
// file decodes them (the rest shows the background), or fails without an
// image when there were none. libwebp's demuxer gives an animation's frame
// only once all of it is there, so an animation cut in its first frame
// fails.
TEST(WebPReader, TruncatedFileKeepsWhatWasDecoded)
{
    const QImage source = noisyImage(256, 256);
    const QByteArray lossy = encodeStill(source, Coding::Lossy);
    const QByteArray lossless = encodeStill(source, Coding::Lossless);
    const QByteArray animation = encodeAnimation({source, source.mirrored()});
    const struct {
        const char *name;
        const QByteArray &whole;
        qsizetype kept;
        bool partial;  // else failed
    } cases[] = {
        {"lossy, cut in half", lossy, lossy.size() / 2, true},
        {"lossless, cut at three quarters", lossless, lossless.size() * 3 / 4, true},
        {"cut inside the first chunk's header", lossy, 18, false},
        {"cut after the headers", lossy, 40, false},
        {"animation, cut in its first frame", animation, animation.size() / 4, false},
    };
    LoadOptions options;
    options.background = qRgb(1, 2, 3);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const LoadResult result = loadWebP(c.whole.left(c.kept), options);
        EXPECT_FALSE(result.error.isEmpty());
        if (!c.partial) {
            EXPECT_EQ(result.status, LoadStatus::Failed);
            EXPECT_FALSE(result.hasImage());
            continue;
        }
        ASSERT_EQ(result.status, LoadStatus::Partial) << result.error.toStdString();
        const QImage whole = loadWebP(c.whole).image;
        ASSERT_EQ(result.image.size(), whole.size());
        expectSimilar(result.image.copy(0, 0, 256, 16), whole.copy(0, 0, 256, 16), 0);
        EXPECT_EQ(result.image.pixel(128, 255), options.background);
    }
}

TEST(WebPReader, CancelStopsTheDecode)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage source = noisyImage(512, 384);
    const struct {
        const char *name;
        QString path;
    } cases[] = {
        {"lossy", writeFile(dir.path(), QStringLiteral("lossy.webp"), encodeStill(source, Coding::Lossy))},
        {"lossless", writeFile(dir.path(), QStringLiteral("lossless.webp"), encodeStill(source, Coding::Lossless))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::atomic<bool> setBefore{true};
        LoadOptions before;
        before.cancel = &setBefore;
        EXPECT_EQ(loadImage(c.path, before).error.toStdString(), kCancelledError);

        // Set from the progress callback a fifth of the way in: the reader
        // stops at its next look, before it reports anything more.
        orlin::test::CancelProbe probe;
        const LoadResult result = loadImage(c.path, probe.options);
        EXPECT_EQ(result.status, LoadStatus::Failed);
        EXPECT_EQ(result.error.toStdString(), kCancelledError);
        EXPECT_GE(probe.setAt, 20);
        EXPECT_LT(probe.setAt, 100);
        EXPECT_EQ(probe.reportsAfter, 0);
    }
}

// Headers that declare more than the layer or the decode budget takes are
// refused before the sink starts or anything is reserved.
TEST(WebPReader, HugeDeclaredSizesAreRefusedBeforeAllocating)
{
    const QImage small = gradientImage(16, 16);
    const struct {
        const char *name;
        QByteArray bytes;
        QSize full;
    } cases[] = {
        {"lossless 16383 x 16383: a gigabyte inside libwebp",
         declaring(encodeStill(small, Coding::Lossless), 16383, 16383), {16383, 16383}},
        {"lossy 16383 x 16383 at full size: a gigabyte of output",
         declaring(encodeStill(small, Coding::Lossy), 16383, 16383), {16383, 16383}},
        {"animation on a 60000 x 60000 canvas", declaring(encodeAnimation({small, small.mirrored()}), 60000, 60000),
         {60000, 60000}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.bytes.size(), 2000);
        MemoryByteSource source(c.bytes);
        orlin::test::RecordingSink sink;
        const LoadResult result = detail::readWebP(source, {}, sink);
        EXPECT_EQ(result.status, LoadStatus::Failed);
        EXPECT_EQ(result.error.toStdString(), "image too large");
        EXPECT_EQ(result.fullSize, c.full);
        EXPECT_EQ(sink.starts, 0);
        EXPECT_EQ(reservedDecodeMemory(), 0);
    }
}

// ---- Header -----------------------------------------------------------------

TEST(WebPHeader, SizeAndOrientationFromTheFirstChunks)
{
    const QImage image = gradientImage(37, 23);
    const QByteArray lossy = encodeStill(image, Coding::Lossy);
    const QByteArray lossless = encodeStill(image, Coding::Lossless);
    const QByteArray rotated = withExifChunk(lossless, exifOrientationBlock(6));
    const struct {
        const char *name;
        QByteArray bytes;
        QSize size;
        int orientation;
    } cases[] = {
        {"lossy (VP8)", lossy, {37, 23}, 0},
        {"lossless (VP8L)", lossless, {37, 23}, 0},
        {"with alpha (VP8X)", encodeStill(gradientWithAlpha(37, 23), Coding::Lossy), {37, 23}, 0},
        {"animation (VP8X)", encodeAnimation({gradientImage(40, 30), gradientImage(40, 30).mirrored()}), {40, 30}, 0},
        {"EXIF chunk", rotated, {37, 23}, 6},
        {"EXIF chunk after the JPEG prefix",
         withExifChunk(lossy, QByteArray("Exif\0\0", 6) + exifOrientationBlock(3)), {37, 23}, 3},
        {"EXIF chunk, RIFF size short of the file", withRiffSize(rotated, 20), {37, 23}, 6},
        {"EXIF chunk, RIFF size past the file", withRiffSize(rotated, 0xfffffff0u), {37, 23}, 6},
        {"lossy key frame cut short", lossy.left(29), {0, 0}, 0},
        {"lossless header cut short", lossless.left(24), {0, 0}, 0},
        {"VP8X cut short", rotated.left(29), {0, 0}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ImageHeader header = readImageHeader(c.bytes);
        EXPECT_EQ(header.format, ImageFormat::WebP);
        EXPECT_EQ(QSize(header.width, header.height), c.size);
        EXPECT_EQ(header.exifOrientation, c.orientation);
        EXPECT_EQ(header.hasExif, c.orientation != 0);
    }
}

// The size takes the first 30 bytes; the EXIF chunk, after the image data,
// costs only the chunk headers on the way and its own block.
TEST(WebPHeader, ReadsOnlyTheBytesItNeeds)
{
    const QByteArray plain = encodeStill(noisyImage(300, 200), Coding::Lossy);
    const QByteArray rotated = withExifChunk(plain, exifOrientationBlock(8));
    ASSERT_GT(plain.size(), 10000);
    const struct {
        const char *name;
        const QByteArray &bytes;
        qint64 mostRead;
    } cases[] = {
        {"size only", plain, 30},
        {"size and EXIF", rotated, 100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MemoryByteSource memory(c.bytes);
        orlin::test::CountingByteSource counting(memory);
        ImageHeader header;
        probe::readWebP(counting, header);
        EXPECT_EQ(QSize(header.width, header.height), QSize(300, 200));
        EXPECT_LE(counting.requested(), c.mostRead);
    }
}
