// The camera RAW reader and its header probe, on DNG files the tests write
// through libtiff (DngWriter): a colour filter mosaic of a scene in four
// coloured quadrants, and a preview JPEG of four other colours, so every
// decode shows which picture it came from and that it was not turned.

#include "DngWriter.h"
#include "HeaderProbes.h"
#include "ImageHeader.h"
#include "ImageLoader.h"
#include "MemoryBudget.h"
#include "Readers.h"
#include "CancelProbe.h"
#include "ReaderProbes.h"
#include "TestImages.h"
#include "TiffJpeg2000Fixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include <sys/resource.h>

using namespace orlin::imageio;

namespace {

using Quadrants = std::array<QRgb, 4>;  // top left, top right, bottom left, bottom right

// The preview is exactly half the scene on each side, so a half-size development and the preview
// both come out at 32 x 24, and only their colours tell them apart.
const QSize kSceneSize(64, 48);
const QSize kPreviewSize(32, 24);
// The two sets share no colour, so a decode shows whether it came from the sensor data or the
// preview, and the order (top left, top right, bottom left, bottom right) shows whether it was
// turned or mirrored.
const Quadrants kSceneColours = {qRgb(220, 40, 40), qRgb(40, 200, 40), qRgb(40, 40, 220), qRgb(230, 230, 230)};
const Quadrants kPreviewColours = {qRgb(230, 230, 40), qRgb(40, 220, 220), qRgb(220, 40, 220), qRgb(20, 20, 20)};

// The quadrant index is (bottom half ? 2 : 0) + (right half ? 1 : 0). For 64 x 48, pixel (40, 10)
// has x >= 32 and y < 24, so it takes index 1, top right. On an odd side the halves split at size
// / 2 rounded down, so the right or bottom half is one pixel larger.
QImage quadrants(QSize size, const Quadrants &colours)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, colours[size_t((y >= size.height() / 2 ? 2 : 0) + (x >= size.width() / 2 ? 1 : 0))]);
    }
    return image;
}

// Orientation defaults to 6, so a reader that turned the stored picture would move the quadrants,
// and expectQuadrants would catch it. Without a preview, content.preview is never set.
QByteArray dng(bool withPreview, int orientation = 6, QSize sceneSize = kSceneSize)
{
    orlin::test::DngContent content;
    content.scene = quadrants(sceneSize, kSceneColours);
    content.orientation = orientation;
    if (withPreview)
        content.preview = quadrants(kPreviewSize, kPreviewColours);
    return orlin::test::makeDng(content);
}

// The colours at the middle of each quadrant, each within tolerance: the
// picture as stored, not turned by its orientation.
void expectQuadrants(const QImage &image, const Quadrants &colours, int tolerance)
{
    const int w = image.width();
    const int h = image.height();
    // The sample points sit at the quarter points, as far from every quadrant edge as possible.
    // For 64 x 48 they are (16, 12), (48, 12), (16, 36) and (48, 36), each 16 pixels from the
    // nearest edge, so blending at the boundaries from resampling or demosaicing does not reach
    // them.
    const QPoint centres[4] = {{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
    for (size_t i = 0; i < 4; ++i) {
        const QRgb got = image.pixel(centres[i]);
        EXPECT_TRUE(orlin::test::closeColour(got, colours[i], tolerance))
            << "quadrant " << i << " is " << std::hex << got << ", expected " << colours[i];
    }
}

qint64 peakResidentBytes()
{
    rusage usage{};
    // ru_maxrss is counted in kilobytes on Linux, hence the factor of 1024. The peak never falls,
    // so the difference between two calls is how far the peak rose in between.
    return getrusage(RUSAGE_SELF, &usage) == 0 ? qint64(usage.ru_maxrss) * 1024 : 0;
}

// The file with its first directory's width and height set anew, as a size
// bomb declares them; the directory is the one DngWriter puts at offset 8.
QByteArray withDeclaredSize(QByteArray file, quint16 width, quint16 height)
{
    // The lambda reads little-endian 16-bit values, which fits only an "II" byte-order file. The
    // entry count sits at offset 8, and the 12-byte entries follow from offset 10: tag, type,
    // count, value.
    const auto u16 = [&file](int at) { return quint16(uchar(file[at]) | uchar(file[at + 1]) << 8); };
    const int count = u16(8);
    for (int i = 0, at = 10; i < count; ++i, at += 12) {
        const quint16 tag = u16(at);
        // Tags 256 and 257 are TIFF's ImageWidth and ImageLength. Only entries of type 3 (SHORT)
        // are rewritten, because a SHORT value sits left-justified in the 4-byte value field at at
        // + 8. An entry of another type keeps its size.
        const quint16 value = tag == 256 ? width : tag == 257 ? height : 0;
        if (value != 0 && u16(at + 2) == 3) {
            file[at + 8] = char(value & 0xff);
            file[at + 9] = char(value >> 8);
        }
    }
    return file;
}

TEST(RawHeader, GivesTheStoredSizeAndTheOrientationThatTurnsItUpright)
{
    const struct {
        int tiffOrientation;
        int exifOrientation;
    } cases[] = {{1, 1}, {3, 3}, {6, 6}, {8, 8}, {2, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tiffOrientation);
        const ImageHeader header = readImageHeader(dng(false, c.tiffOrientation));
        EXPECT_EQ(header.format, ImageFormat::Raw);
        EXPECT_EQ(QSize(header.width, header.height), kSceneSize);
        EXPECT_EQ(header.exifOrientation, c.exifOrientation);
        EXPECT_EQ(header.hasExif, c.exifOrientation != 0);
    }
}

TEST(RawHeader, ReadsTheDirectoriesNotThePixels)
{
    const QByteArray file = dng(true, 1, QSize(1024, 768));
    MemoryByteSource memory(file);
    // The counting source records every byte the probe asks for. The pixel data of a 1024 x 768
    // scene is far larger than 64 KiB, so staying under that bound shows the probe never reads it.
    orlin::test::CountingByteSource counting(memory);
    ImageHeader header;
    probe::readRaw(counting, header);
    EXPECT_EQ(QSize(header.width, header.height), QSize(1024, 768));
    EXPECT_LT(counting.requested(), qint64(64) << 10) << "of " << file.size();
}

TEST(RawHeader, RecognisesRawFilesByTheirFirstBytes)
{
    // The 64 zero bytes of padding let a probe read past the signature without running off the
    // end. A literal is split after "\x18" so that the hex escape does not swallow the letters
    // that follow.
    const auto bytes = [](const char *text, int length) { return QByteArray(text, length) + QByteArray(64, '\0'); };
    const struct {
        const char *name;
        QByteArray head;
        bool raw;
    } cases[] = {
        {"CR2", bytes("II*\0\x10\0\0\0CR\x02\0", 12), true},
        {"CR3", bytes("\0\0\0\x18" "ftypcrx \0\0\0\x01", 16), true},
        {"RAF", bytes("FUJIFILMCCD-RAW 0201", 20), true},
        {"ORF", bytes("IIRO\x08\0\0\0", 8), true},
        {"ORF, RS", bytes("IIRS\x08\0\0\0", 8), true},
        {"ORF, big-endian", bytes("MMOR\0\0\0\x08", 8), true},
        {"RW2", bytes("IIU\0\x08\0\0\0", 8), true},
        {"DNG", dng(false), true},
        {"plain TIFF", bytes("II*\0\x08\0\0\0", 8), false},
        {"big-endian TIFF with CR at byte 8", bytes("MM\0*\0\0\0\x10" "CR", 10), false},
        {"HEIC", bytes("\0\0\0\x18" "ftypheic", 12), false},
        {"JPEG", bytes("\xFF\xD8\xFF\xE0", 4), false},
        {"empty", QByteArray(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MemoryByteSource source(c.head);
        // The probe is given both the source and at most its first 128 bytes, as a peek at the
        // head of the file.
        EXPECT_EQ(probe::looksLikeRaw(source, c.head.left(128)), c.raw);
    }
}

// What the header probe measured is what the reader decodes: a plain TIFF
// named as a RAW is both measured and decoded as the TIFF it is.
TEST(RawHeader, PlainTiffUnderARawNameIsReadAsTiff)
{
    QTemporaryDir dir;
    const QImage picture = orlin::test::gradientImage(40, 30);
    const QString path = orlin::test::writeFile(dir.path(), QStringLiteral("camera.nef"),
                                                orlin::test::encodeTiff(dir, picture, {}));
    // The file has a RAW-style name but TIFF content, so the header must report TIFF and the load
    // must decode the exact gradient.
    const ImageHeader header = readImageHeader(path);
    EXPECT_EQ(header.format, ImageFormat::Tiff);
    EXPECT_EQ(QSize(header.width, header.height), picture.size());
    const LoadResult result = loadImage(path);
    ASSERT_EQ(result.status, LoadStatus::Ok) << result.error.toStdString();
    EXPECT_EQ(result.image.convertToFormat(QImage::Format_RGB32), picture);
}

// The preview stands in when it covers what the load needs; otherwise the
// sensor data is developed, at half size when that covers it. Either way
// the result's full size is the RAW's, the decode is no smaller than
// needed, and only a development reserves memory from the budget.
TEST(RawReader, DecodesThePreviewOnlyWhenItCoversWhatTheLoadNeeds)
{
    // Cell sets resampleTo, an exact output size. LeastSize sets leastSize, a minimum the decode
    // must reach. Everything sets neither. For example, a least size of 30 x 20 fits inside the 32
    // x 24 preview, so the preview is decoded at its own size; a 48 x 36 cell exceeds both the
    // preview and the half-size development, so the sensor data is developed in full at 64 x 48.
    enum class Asked { Cell, LeastSize, Everything };
    const struct {
        const char *name;
        bool withPreview;
        Asked asked;
        QSize size;
        bool fromPreview;
        QSize decoded;
    } cases[] = {
        {"small cell: the preview, shrunk while decoding", true, Asked::Cell, {16, 12}, true, {16, 12}},
        {"cell of the preview's size: the preview", true, Asked::Cell, {32, 24}, true, {32, 24}},
        {"least size within the preview", true, Asked::LeastSize, {30, 20}, true, {32, 24}},
        {"cell larger than the preview: the RAW in full", true, Asked::Cell, {48, 36}, false, {64, 48}},
        {"the whole image: the RAW in full", true, Asked::Everything, {}, false, {64, 48}},
        {"no preview, small cell: the RAW at half size", false, Asked::Cell, {16, 12}, false, {32, 24}},
        {"no preview, large cell: the RAW in full", false, Asked::Cell, {48, 36}, false, {64, 48}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = dng(c.withPreview);
        LoadOptions options;
        const QSize size = c.size;
        if (c.asked == Asked::Cell)
            options.resampleTo = [size](QSize) { return size; };
        else if (c.asked == Asked::LeastSize)
            options.leastSize = [size](QSize) { return size; };
        qint64 reserved = 0;
        // The progress callback samples the budget during the decode; the peak must be nonzero
        // exactly when the sensor data is developed.
        options.progress = [&reserved](int) { reserved = std::max(reserved, reservedDecodeMemory()); };

        const LoadResult result = loadImageData(file, ImageFormat::Raw, options);
        ASSERT_EQ(result.status, LoadStatus::Ok) << result.error.toStdString();
        EXPECT_EQ(result.fullSize, kSceneSize);
        // Only a cell fixes the output size. In the other cases the loader returns the decoded
        // size unchanged.
        EXPECT_EQ(result.image.size(), c.asked == Asked::Cell ? c.size : c.decoded);
        // The preview is held to a tolerance of 12 and the developed mosaic to a looser 32.
        if (c.fromPreview)
            expectQuadrants(result.image, kPreviewColours, 12);
        else
            expectQuadrants(result.image, kSceneColours, 32);
        EXPECT_EQ(reserved > 0, !c.fromPreview);
        EXPECT_EQ(reservedDecodeMemory(), 0);

        // Calling the reader directly with a recording sink shows the size it started the sink at
        // and how many rows it put, before the loader resamples anything.
        MemoryByteSource source(file);
        orlin::test::RecordingSink sink;
        ASSERT_EQ(detail::readRaw(source, options, sink).status, LoadStatus::Ok);
        EXPECT_EQ(sink.started, c.decoded);
        EXPECT_EQ(sink.rowsPut(), c.decoded.height());
    }
}

TEST(RawReader, CutFilesFailWithoutCrashing)
{
    const QByteArray file = dng(true);
    const struct {
        const char *name;
        qsizetype length;
    } cases[] = {
        {"in the header", 6},
        {"in the directory", 100},
        {"at the start of the sensor data", 600},
        {"halfway through the sensor data", file.size() / 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LoadOptions cell;
        cell.resampleTo = [](QSize) { return QSize(48, 36); };
        for (const LoadOptions &options : {LoadOptions(), cell}) {
            // Each cut is expected to give Failed with an error and no image, never a Partial one,
            // both with and without a cell.
            const LoadResult result = loadImageData(file.left(c.length), ImageFormat::Raw, options);
            EXPECT_EQ(result.status, LoadStatus::Failed);
            EXPECT_FALSE(result.hasImage());
            EXPECT_FALSE(result.error.isEmpty());
        }
        EXPECT_EQ(reservedDecodeMemory(), 0);
    }
}

TEST(RawReader, CancelStopsTheDevelopment)
{
    // A 512 x 384 development reports progress enough times for the probe to cancel partway
    // through. After the cancel, no further report may arrive and the budget must come back to
    // zero.
    const QByteArray file = dng(false, 1, QSize(512, 384));
    orlin::test::CancelProbe probe;
    const LoadResult result = loadImageData(file, ImageFormat::Raw, probe.options);
    EXPECT_EQ(result.status, LoadStatus::Failed);
    EXPECT_EQ(result.error.toStdString(), kCancelledError);
    EXPECT_GE(probe.setAt, 20);
    EXPECT_EQ(probe.reportsAfter, 0);
    EXPECT_EQ(reservedDecodeMemory(), 0);

    // When the flag is already set before the call, the reader must return the cancel error
    // without ever starting the sink.
    std::atomic<bool> cancelled{true};
    LoadOptions before;
    before.cancel = &cancelled;
    MemoryByteSource source(file);
    orlin::test::RecordingSink sink;
    EXPECT_EQ(detail::readRaw(source, before, sink).error.toStdString(), kCancelledError);
    EXPECT_EQ(sink.starts, 0);
}

TEST(RawReader, SizeBombIsRefusedBeforeAllocating)
{
    // A 16 x 16 file declaring 16384 x 16384, about 268 million pixels, in under 4096 bytes. With
    // or without a cell, the peak resident memory may grow by less than 64 MiB (64 << 20).
    const QByteArray bomb = withDeclaredSize(dng(false, 1, QSize(16, 16)), 16384, 16384);
    ASSERT_LT(bomb.size(), 4096);
    const qint64 peakBefore = peakResidentBytes();
    LoadOptions cell;
    cell.resampleTo = [](QSize) { return QSize(100, 100); };
    for (const LoadOptions &options : {LoadOptions(), cell}) {
        const LoadResult result = loadImageData(bomb, ImageFormat::Raw, options);
        EXPECT_EQ(result.status, LoadStatus::Failed);
        EXPECT_TRUE(result.error.contains(QLatin1String("too large"))) << result.error.toStdString();
    }
    EXPECT_LT(peakResidentBytes() - peakBefore, qint64(64) << 20);
    EXPECT_EQ(reservedDecodeMemory(), 0);
}

}  // namespace
