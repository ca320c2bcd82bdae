// PCX and DCX files built byte by byte and read through loadImage(), so
// that the extension dispatch is part of every case; the readers are called
// directly where what they read and put is the point.

#include "ImageLoader.h"
#include "Readers.h"
#include "RowSink.h"
#include "support/CancelProbe.h"
#include "support/LittleEndianBytes.h"
#include "support/PixelProbes.h"
#include "support/ReaderProbes.h"
#include "support/TestImages.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace {

using orlin::imageio::ByteSource;
using orlin::imageio::FileByteSource;
using orlin::imageio::LoadOptions;
using orlin::imageio::LoadResult;
using orlin::imageio::LoadStatus;
using orlin::imageio::loadImage;
using orlin::imageio::makeRowSink;
using orlin::imageio::MemoryByteSource;
using orlin::imageio::RowSink;
using orlin::test::CountingByteSource;
using orlin::test::expectPixels;
using orlin::test::loadBytes;
using orlin::test::Probe;
using orlin::test::bytes;
using orlin::test::put16;
using orlin::test::put32;
using orlin::test::RecordingSink;
using orlin::test::writeSparseFile;

using namespace orlin::test::colours;

// Sixteen distinct colours for the header palette.
std::vector<QRgb> sixteenColours()
{
    // Entry i is (16i, 255 - 16i, 7i), so the red part alone keeps all sixteen apart; entry 15,
    // for instance, is (240, 15, 105).
    std::vector<QRgb> palette;
    for (int i = 0; i < 16; ++i)
        palette.push_back(qRgb(i * 16, 255 - i * 16, i * 7));
    return palette;
}

// Builds the 769-byte block that ends a 256-colour file: the 0x0C marker, then 256 red-green-blue
// triples with index i at offset 1 + 3i. Indices not listed stay black, so trailingPalette({{1,
// kRed}}) gives 0x0C, three zeros, then kRed's bytes at offsets 4 to 6.
QByteArray trailingPalette(const std::vector<std::pair<int, QRgb>> &entries)
{
    QByteArray out(1 + 768, '\0');
    out[0] = 0x0C;
    for (const auto &[index, colour] : entries) {
        out[1 + 3 * index] = char(qRed(colour));
        out[2 + 3 * index] = char(qGreen(colour));
        out[3 + 3 * index] = char(qBlue(colour));
    }
    return out;
}

// PCX run-length coding of one scan line: runs never leave the line, and
// single bytes with both top bits set go out as runs of one.
QByteArray encodeLine(const QByteArray &line)
{
    QByteArray out;
    for (int i = 0; i < line.size();) {
        int run = 1;
        // The count shares its byte with the two flag bits in 0xC0 | run, so a run stops at 63
        // even when more equal bytes follow; 8192 zero bytes come out as 130 runs of 63 and one of
        // 2.
        while (i + run < line.size() && run < 63 && line[i + run] == line[i])
            ++run;
        const uchar b = uchar(line[i]);
        // Example: 05 05 05 C8 becomes C3 05, then C1 C8, because a lone C8 written bare would be
        // taken as a run count of 8.
        if (run > 1 || b >= 0xC0)
            out += char(0xC0 | run);
        out += char(b);
        i += run;
    }
    return out;
}

// Everything buildPcx needs for one file, with defaults for a 1 x 1, 8-bit, single-plane,
// run-length-coded version 5 picture that has no pixel data until lines or encoded is set; cases
// set only the fields that matter through designated initializers.
struct PcxParts {
    int bits = 8;
    int planes = 1;
    int width = 1;
    int height = 1;
    int bytesPerLine = 0;              // 0: just wide enough for the width
    int version = 5;
    int encoding = 1;
    int xMin = 0;
    int yMin = 0;
    std::vector<QRgb> headerPalette = {};
    std::vector<QByteArray> lines = {};  // unencoded, planes x bytesPerLine each
    QByteArray encoded = {};             // used instead of lines when set
    QByteArray trailer = {};             // e.g. the 256-colour palette
};

// With no explicit value, bits per pixel across the width rounded up to whole bytes: width 10 at 1
// bit gives (10 + 7) / 8 = 2, and width 65535 at 1 bit gives 8192. This is one plane's share; each
// line in lines holds planes times this many bytes.
int bytesPerLineOf(const PcxParts &p)
{
    return p.bytesPerLine ? p.bytesPerLine : (p.width * p.bits + 7) / 8;
}

QByteArray buildPcx(const PcxParts &p)
{
    QByteArray file;
    // The 128-byte header starts with manufacturer 0x0A, version, encoding and bits per plane in
    // bytes 0 to 3. The window's inclusive corners follow at 4 to 11, so xMax sits at offset 8,
    // and a width of 2 from xMin 10 is stored as 11.
    file += bytes({0x0A, p.version, p.encoding, p.bits});
    put16(file, p.xMin);
    put16(file, p.yMin);
    put16(file, p.xMin + p.width - 1);
    put16(file, p.yMin + p.height - 1);
    put16(file, 72);
    put16(file, 72);
    // The 16-entry header palette fills bytes 16 to 63; entries past sixteen are dropped and
    // missing ones stay zero.
    QByteArray palette(48, '\0');
    for (size_t i = 0; i < p.headerPalette.size() && i < 16; ++i) {
        palette[int(3 * i)] = char(qRed(p.headerPalette[i]));
        palette[int(3 * i + 1)] = char(qGreen(p.headerPalette[i]));
        palette[int(3 * i + 2)] = char(qBlue(p.headerPalette[i]));
    }
    file += palette;
    // Byte 64 is reserved, byte 65 holds the plane count and bytes 66 and 67 the bytes per line,
    // which is why the trouble cases patch offsets 66 and 67.
    file += char(0);
    file += char(p.planes);
    put16(file, bytesPerLineOf(p));
    put16(file, 1);
    // Padding up to offset 128, so the pixel data always starts there; the cut lengths in the
    // trouble cases count from this 128.
    file += QByteArray(128 - file.size(), '\0');
    // A ready-made stream wins over lines, so cases can feed runs that cross planes or lines,
    // which encodeLine never emits, or data longer than the picture needs.
    if (!p.encoded.isEmpty()) {
        file += p.encoded;
    } else {
        // Each line is coded separately when encoding is 1. Any other encoding value writes the
        // bytes as they are, which lets the raw case carry bytes of 0xC0 and above.
        for (const QByteArray &line : p.lines)
            file += p.encoding == 1 ? encodeLine(line) : line;
    }
    // The trailer goes straight after the pixel data, so a block from trailingPalette ends the
    // file.
    return file + p.trailer;
}

// Cases that expect Partial compare undecoded pixels with kBackground, so the loads that check
// them pass this fill colour.
LoadOptions withBackground()
{
    LoadOptions options;
    options.background = kBackground;
    return options;
}

// One decode case: the file's parts and what the loaded image must be, namely its size, pixel
// format and a few probed pixels.
struct DecodeCase {
    const char *name;
    PcxParts parts;
    QSize size;
    QImage::Format format;
    std::vector<Probe> probes;
};

std::vector<DecodeCase> decodeCases()
{
    // In the 4-plane case pixel x takes bit 7 - x of each plane byte, and plane p gives index bit
    // p. For x = 5 the bytes 46, 24, 16 and 0C all have bit 2 set, so the index is 15. For x = 6
    // only planes 0 and 2 have bit 1, giving 5.
    const std::vector<QRgb> pal16 = sixteenColours();
    // More traced cases. 1B at 2 bits splits into 0, 1, 2, 3. 0F 70 at 4 bits gives 0, 15, 7, with
    // the fourth nibble and two padding bytes unused. The 1-bit case's 80 40 lights pixels 0 and 9
    // despite a red and green header palette. In the crossing case, 10, C2 20, C9 30 expands to
    // twelve bytes, exactly two lines of three 2-byte planes. In the overrun case, C9 30 yields
    // nine bytes for six places.
    return {
        {"1 bit x 1 plane is black and white whatever the header palette",
         {.bits = 1, .width = 10, .height = 2, .headerPalette = {kRed, kGreen},
          .lines = {bytes({0x80, 0x40}), bytes({0x00, 0x00})}},
         {10, 2}, QImage::Format_RGB32,
         {{0, 0, kWhite}, {1, 0, kBlack}, {9, 0, kWhite}, {0, 1, kBlack}, {9, 1, kBlack}}},
        {"1 bit x 4 planes, plane 0 the lowest bit of the index",
         {.bits = 1, .planes = 4, .width = 8, .height = 1, .headerPalette = pal16,
          .lines = {bytes({0x46, 0x24, 0x16, 0x0C})}},
         {8, 1}, QImage::Format_RGB32,
         {{0, 0, pal16[0]}, {1, 0, pal16[1]}, {2, 0, pal16[2]}, {3, 0, pal16[4]}, {4, 0, pal16[8]},
          {5, 0, pal16[15]}, {6, 0, pal16[5]}, {7, 0, pal16[0]}}},
        {"2 bits x 1 plane", {.bits = 2, .width = 4, .height = 1, .headerPalette = pal16,
                              .lines = {bytes({0x1B})}},
         {4, 1}, QImage::Format_RGB32,
         {{0, 0, pal16[0]}, {1, 0, pal16[1]}, {2, 0, pal16[2]}, {3, 0, pal16[3]}}},
        {"4 bits x 1 plane, padded line", {.bits = 4, .width = 3, .height = 1, .bytesPerLine = 4,
                                           .headerPalette = pal16, .lines = {bytes({0x0F, 0x70, 0, 0})}},
         {3, 1}, QImage::Format_RGB32,
         {{0, 0, pal16[0]}, {1, 0, pal16[15]}, {2, 0, pal16[7]}}},
        {"version 3 without palette uses the EGA colours",
         {.bits = 4, .width = 2, .height = 1, .version = 3, .lines = {bytes({0x1E})}},
         {2, 1}, QImage::Format_RGB32,
         {{0, 0, qRgb(0, 0, 0xAA)}, {1, 0, qRgb(0xFF, 0xFF, 0x55)}}},
        {"8 bits with the 256-colour palette at the end",
         {.width = 3, .height = 2, .lines = {bytes({0, 1, 255}), bytes({2, 2, 2})},
          .trailer = trailingPalette({{0, kRed}, {1, kGreen}, {2, kBlue}, {255, kWhite}})},
         {3, 2}, QImage::Format_RGB32,
         {{0, 0, kRed}, {1, 0, kGreen}, {2, 0, kWhite}, {0, 1, kBlue}, {2, 1, kBlue}}},
        {"8 bits without a palette read as grey",
         {.width = 2, .height = 1, .lines = {bytes({0x40, 0xC8})}},
         {2, 1}, QImage::Format_RGB32,
         {{0, 0, qRgb(0x40, 0x40, 0x40)}, {1, 0, qRgb(0xC8, 0xC8, 0xC8)}}},
        {"8 bits x 3 planes", {.planes = 3, .width = 2, .height = 2,
                               .lines = {bytes({255, 0, 0, 255, 0, 0}), bytes({10, 20, 30, 40, 50, 60})}},
         {2, 2}, QImage::Format_RGB32,
         {{0, 0, kRed}, {1, 0, kGreen}, {0, 1, qRgb(10, 30, 50)}, {1, 1, qRgb(20, 40, 60)}}},
        {"8 bits x 3 planes, raw encoding", {.planes = 3, .width = 2, .height = 1, .encoding = 0,
                                             .lines = {bytes({0xC1, 0xC1, 0xC2, 0xC2, 0xC3, 0xC4})}},
         {2, 1}, QImage::Format_RGB32,
         {{0, 0, qRgb(0xC1, 0xC2, 0xC3)}, {1, 0, qRgb(0xC1, 0xC2, 0xC4)}}},
        {"8 bits x 4 planes with alpha",
         {.planes = 4, .width = 2, .height = 1, .lines = {bytes({255, 0, 0, 255, 0, 0, 128, 0})}},
         {2, 1}, QImage::Format_ARGB32,
         {{0, 0, qRgba(255, 0, 0, 128)}, {1, 0, qRgba(0, 255, 0, 0)}}},
        {"8 bits x 4 planes, alpha all 255 is opaque",
         {.planes = 4, .width = 2, .height = 1, .lines = {bytes({255, 0, 0, 255, 0, 0, 255, 255})}},
         {2, 1}, QImage::Format_RGB32, {{0, 0, kRed}, {1, 0, kGreen}}},
        {"8 bits x 4 planes, alpha all 0 is opaque",
         {.planes = 4, .width = 2, .height = 1, .lines = {bytes({255, 0, 0, 255, 0, 0, 0, 0})}},
         {2, 1}, QImage::Format_RGB32, {{0, 0, kRed}, {1, 0, kGreen}}},
        {"a run going on past the last line is ignored",
         {.planes = 3, .width = 2, .height = 1, .encoded = bytes({0xC9, 30})},
         {2, 1}, QImage::Format_RGB32, {{0, 0, qRgb(30, 30, 30)}, {1, 0, qRgb(30, 30, 30)}}},
        {"window not at the origin", {.planes = 3, .width = 2, .height = 1, .xMin = 10, .yMin = 20,
                                      .lines = {bytes({1, 2, 3, 4, 5, 6})}},
         {2, 1}, QImage::Format_RGB32, {{0, 0, qRgb(1, 3, 5)}, {1, 0, qRgb(2, 4, 6)}}},
        // R = 10 20, G = 20 30, B = 30 30, then a second line all 30: one run
        // crosses from red into green, another from blue into the next line.
        {"runs crossing plane and line boundaries",
         {.planes = 3, .width = 2, .height = 2, .encoded = bytes({10, 0xC2, 20, 0xC9, 30})},
         {2, 2}, QImage::Format_RGB32,
         {{0, 0, qRgb(10, 20, 30)}, {1, 0, qRgb(20, 30, 30)}, {0, 1, qRgb(30, 30, 30)}, {1, 1, qRgb(30, 30, 30)}}},
    };
}

TEST(PcxReaderDecode, BitsAndPlanesCombinations)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const DecodeCase &c : decodeCases()) {
        SCOPED_TRACE(c.name);
        // The file name's extension is what routes the bytes to the PCX reader, so dispatch is
        // exercised along with decoding.
        const LoadResult r = loadBytes(dir, "image.pcx", buildPcx(c.parts), withBackground());
        ASSERT_EQ(r.status, LoadStatus::Ok) << r.error.toStdString();
        EXPECT_EQ(r.fullSize, c.size);
        // The image size is asserted, not just expected, because the probes index into the image.
        ASSERT_EQ(r.image.size(), c.size);
        EXPECT_EQ(r.image.format(), c.format);
        expectPixels(r.image, c.probes);
    }
}

TEST(PcxReaderDecode, ProgressEndsAtHundred)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<int> seen;
    LoadOptions options;
    options.progress = [&seen](int percent) { seen.push_back(percent); };
    // Thirty lines give the reader many lines to report across; the reports must never go down and
    // must end at exactly 100.
    const PcxParts parts{.width = 8, .height = 30, .lines = std::vector<QByteArray>(30, QByteArray(8, 'x'))};
    const LoadResult r = loadBytes(dir, "progress.pcx", buildPcx(parts), options);
    ASSERT_EQ(r.status, LoadStatus::Ok);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

// The flag is set from the progress callback partway: the reader stops at
// the next line, before it reports anything more, and gives no image.
TEST(PcxReaderDecode, CancelFlagStopsAtTheNextLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    orlin::test::CancelProbe probe;
    const PcxParts parts{.width = 8, .height = 30, .lines = std::vector<QByteArray>(30, QByteArray(8, 'x'))};
    const LoadResult r = loadBytes(dir, "cancel.pcx", buildPcx(parts), probe.options);
    // Cancelling is a failure, not a partial result: no image comes back, and the error text is
    // the shared cancel message.
    EXPECT_EQ(r.status, LoadStatus::Failed);
    EXPECT_TRUE(r.image.isNull());
    EXPECT_EQ(r.error.toStdString(), orlin::imageio::kCancelledError);
    EXPECT_GE(probe.setAt, 20);
    EXPECT_EQ(probe.reportsAfter, 0);
}

// A DCX holding the given pages, each a whole PCX file.
QByteArray buildDcx(const std::vector<QByteArray> &pages)
{
    QByteArray file;
    // The DCX magic number starts the file, then come one 32-bit offset per page and a zero that
    // ends the table.
    put32(file, 987654321);
    // Pages start after the magic, the offsets and the terminator: with two pages the first starts
    // at 4 + 4 x 3 = 16, and each later offset adds the size of the page before it.
    quint32 offset = quint32(4 + 4 * (pages.size() + 1));
    for (const QByteArray &page : pages) {
        put32(file, offset);
        offset += quint32(page.size());
    }
    put32(file, 0);
    for (const QByteArray &page : pages)
        file += page;
    return file;
}

TEST(PcxReaderDcx, DecodesTheFirstPageWithItsOwnPalette)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Both pages end in a 256-colour palette: the first page's colours must
    // come from the end of the first page, not the end of the file.
    const QByteArray first = buildPcx({.width = 2, .height = 1, .lines = {bytes({0, 1})},
                                       .trailer = trailingPalette({{0, kRed}, {1, kGreen}})});
    // The second page's 3 x 3 header differs from the first page's, so a 2 x 1 fullSize shows
    // which page was decoded. The first page is 128 + 2 + 769 = 899 bytes, so the second starts at
    // offset 915.
    const QByteArray second = buildPcx({.width = 3, .height = 3, .lines = {bytes({0, 1, 0})},
                                        .trailer = trailingPalette({{0, kBlue}, {1, kWhite}})});
    const LoadResult r = loadBytes(dir, "pages.dcx", buildDcx({first, second}), withBackground());
    ASSERT_EQ(r.status, LoadStatus::Ok) << r.error.toStdString();
    EXPECT_EQ(r.fullSize, QSize(2, 1));
    expectPixels(r.image, {{0, 0, kRed}, {1, 0, kGreen}});
}

struct TroubleCase {
    const char *name;
    const char *fileName;
    QByteArray data;
    LoadStatus status;
    std::vector<Probe> probes;  // for Partial
};

std::vector<TroubleCase> troubleCases()
{
    // Four raw RGB lines of two pixels: red, green, blue, white.
    const PcxParts fourLines{.planes = 3, .width = 2, .height = 4, .encoding = 0,
                             .lines = {bytes({255, 255, 0, 0, 0, 0}), bytes({0, 0, 255, 255, 0, 0}),
                                       bytes({0, 0, 0, 0, 255, 255}), QByteArray(6, char(255))}};
    // Raw coding keeps sizes plain: 128 header bytes and 6 per line, 152 in all. A cut at 128 + 6
    // + 6 + 3 therefore leaves two whole lines and half of the third.
    const QByteArray good = buildPcx(fourLines);
    QByteArray notPcx = good;
    notPcx[0] = 0x0B;
    const PcxParts rleLines{.planes = 3, .width = 2, .height = 4, .lines = fourLines.lines};
    // xMin 5 with width 1 puts xMax 5 at offset 8; writing 4 there makes the right edge one left
    // of the left edge.
    QByteArray zeroWidth = buildPcx({.width = 1, .height = 1, .xMin = 5, .lines = {bytes({0})}});
    zeroWidth[8] = 4;  // xmax one left of xmin
    QByteArray zeroBytesPerLine = good;
    zeroBytesPerLine[66] = zeroBytesPerLine[67] = 0;
    QByteArray unknownEncoding = good;
    // Byte 2 is the encoding field; the decode cases use only 0 and 1.
    unknownEncoding[2] = 2;
    const QByteArray onePage = buildPcx({.width = 1, .height = 1, .lines = {bytes({0})}});
    // A table naming one page at offset 4096 in a 12-byte file, then the terminator.
    QByteArray dcxPastEnd;
    put32(dcxPastEnd, 987654321);
    put32(dcxPastEnd, 4096);
    put32(dcxPastEnd, 0);
    // The terminator comes straight after the magic, so the table lists no page.
    QByteArray dcxNoPages;
    put32(dcxNoPages, 987654321);
    put32(dcxNoPages, 0);
    QByteArray dcxBadMagic = buildDcx({onePage});
    dcxBadMagic[0] = 0;
    // Two 256-colour pixels whose palette the file lost most of.
    const QByteArray paletteCut =
        buildPcx({.width = 2, .height = 1, .lines = {bytes({1, 2})}, .trailer = trailingPalette({{1, kRed}})})
            .chopped(700);
    // The palette-cut file is 128 + 2 + 769 = 899 bytes; chopping 700 leaves the header, both
    // pixel bytes and 69 bytes of the block. In the tall case a 16000-byte line gets only the
    // stream C2 00, so no line completes. The DCX cut keeps its 12 table bytes, the header and two
    // raw lines.
    return {
        {"empty PCX", "empty.pcx", {}, LoadStatus::Failed, {}},
        {"header cut short", "short.pcx", good.left(100), LoadStatus::Failed, {}},
        {"wrong manufacturer byte", "wrong.pcx", notPcx, LoadStatus::Failed, {}},
        {"raw data cut in the third line", "cut.pcx", good.left(128 + 6 + 6 + 3), LoadStatus::Partial,
         {{0, 0, kRed}, {1, 0, kRed}, {0, 1, kGreen}, {1, 1, kGreen}, {0, 2, kBackground}, {1, 3, kBackground}}},
        {"RLE data cut in the second line", "cutrle.pcx", buildPcx(rleLines).left(128 + 6 + 2),
         LoadStatus::Partial, {{0, 0, kRed}, {1, 0, kRed}, {0, 1, kBackground}}},
        {"header only", "nodata.pcx", good.left(128), LoadStatus::Failed, {}},
        {"65535 x 65535 with its first line present", "huge.pcx",
         buildPcx({.bits = 1, .width = 65535, .height = 65535, .lines = {QByteArray(8192, '\0')}}),
         LoadStatus::Failed, {}},
        {"within the pixel limit but no data", "tall.pcx",
         buildPcx({.width = 16000, .height = 16000, .lines = {bytes({0, 0})}}), LoadStatus::Failed, {}},
        {"xmax left of xmin", "zerow.pcx", zeroWidth, LoadStatus::Failed, {}},
        {"zero bytes per line", "zerobpl.pcx", zeroBytesPerLine, LoadStatus::Failed, {}},
        {"8 bits x 2 planes", "twoplanes.pcx", buildPcx({.planes = 2, .width = 1, .height = 1,
                                                         .lines = {bytes({0, 0})}}),
         LoadStatus::Failed, {}},
        {"unknown encoding", "enc2.pcx", unknownEncoding, LoadStatus::Failed, {}},
        {"empty DCX", "empty.dcx", {}, LoadStatus::Failed, {}},
        {"DCX with the wrong magic", "magic.dcx", dcxBadMagic, LoadStatus::Failed, {}},
        {"DCX page offset past the end", "pastend.dcx", dcxPastEnd, LoadStatus::Failed, {}},
        {"DCX without pages", "nopages.dcx", dcxNoPages, LoadStatus::Failed, {}},
        {"256-colour palette cut short", "palcut.pcx", paletteCut, LoadStatus::Partial, {}},
        {"DCX first page cut short", "cutpage.dcx", buildDcx({good}).left(12 + 128 + 6 + 6),
         LoadStatus::Partial, {{0, 0, kRed}, {1, 1, kGreen}, {0, 2, kBackground}}},
    };
}

TEST(PcxReaderTroublesomeFiles, FailOrGivePartialWithoutCrashing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const TroubleCase &c : troubleCases()) {
        SCOPED_TRACE(c.name);
        const LoadResult r = loadBytes(dir, c.fileName, c.data, withBackground());
        // Every case, Partial included, must carry an error text. A Failed case must also give no
        // image, and only Partial cases go on to the probes.
        ASSERT_EQ(r.status, c.status) << r.error.toStdString();
        EXPECT_FALSE(r.error.isEmpty());
        if (c.status == LoadStatus::Failed) {
            EXPECT_TRUE(r.image.isNull());
            continue;
        }
        expectPixels(r.image, c.probes);
    }
}

using PcxFamilyReader = LoadResult (*)(ByteSource &, const LoadOptions &, RowSink &);

// The picture sits at the start of a 1 GB file (a sparse one: the rest is
// a hole). The reader asks its source for the header, the lines it decodes
// (a chunk at most beyond them) and where a palette may end the data, never
// the whole file.
TEST(PcxReaderLargeFiles, ReadsOnlyThePictureAtTheStartOfAHugeFile)
{
    // The final data byte is 9, not 0, so the last pixel cannot match the zeros of the hole that
    // follows the picture.
    const QByteArray rgb = buildPcx({.planes = 3, .width = 2, .height = 2,
                                     .lines = {bytes({255, 0, 0, 255, 0, 0}), bytes({0, 0, 0, 0, 255, 9})}});
    struct Case {
        const char *name;
        const char *fileName;
        QByteArray data;
        PcxFamilyReader read;
    };
    const std::vector<Case> cases = {
        {"PCX", "sparse.pcx", rgb, orlin::imageio::detail::readPcx},
        {"DCX", "sparse.dcx", buildDcx({rgb}), orlin::imageio::detail::readDcx},
    };
    constexpr qint64 kFileSize = qint64(1) << 30;
    // A 256 KiB budget against a 1 GiB file is 1/4096 of it, so any pass over the hole breaks the
    // bound.
    constexpr qint64 kMostRead = qint64(256) << 10;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeSparseFile(dir.path(), QString::fromLatin1(c.fileName), c.data, kFileSize);
        ASSERT_FALSE(path.isEmpty());
        FileByteSource file(path);
        // Checks that the source sees the whole gigabyte, not just the bytes written, before the
        // reader is measured against it.
        ASSERT_EQ(file.size(), kFileSize);
        CountingByteSource counting(file);
        const LoadOptions options = withBackground();
        // The reader runs directly on a sink from makeRowSink, and the image comes from finishing
        // that sink with the background colour. The final check sends the same file through
        // loadImage.
        const auto sink = makeRowSink(options);
        const LoadResult r = c.read(counting, options, *sink);
        ASSERT_EQ(r.status, LoadStatus::Ok) << r.error.toStdString();
        const QImage image = sink->finish(options.background);
        EXPECT_EQ(image.size(), QSize(2, 2));
        expectPixels(image, {{0, 0, kRed}, {1, 0, kGreen}, {0, 1, kBlue}, {1, 1, qRgb(0, 0, 9)}});
        EXPECT_LT(counting.requested(), kMostRead);
        EXPECT_EQ(loadImage(path, options).status, LoadStatus::Ok);
    }
}

// Headers declaring huge pictures over a few bytes of data. The reader
// refuses before the sink allocates anything, or starts the sink and puts
// only the lines it decoded: its own reads and rows follow the data, not the
// declared size.
TEST(PcxReaderLargeFiles, HeaderBombsCostOnlyWhatTheirDataHolds)
{
    // 65535 x 4096 is just within the pixel limit; one line of it, run-length coded.
    const PcxParts wideMono{.bits = 1, .width = 65535, .height = 4096, .lines = {QByteArray(8192, '\0')}};
    // This line is 262140 bytes of 255, coded as 4161 runs in 8322 bytes. Alpha all 255 counts as
    // opaque, so every case expects the sink to get no alpha.
    const PcxParts wideAlpha{.planes = 4, .width = 65535, .height = 4096,
                             .lines = {QByteArray(4 * 65535, char(255))}};
    // refuse makes the sink decline when started. starts and rows are what the sink must have
    // recorded: one start and row 0 for a one-line bomb, and none when the reader turns the header
    // away first.
    struct Case {
        const char *name;
        QByteArray data;
        PcxFamilyReader read;
        bool refuse;
        LoadStatus status;
        const char *error;
        int starts;
        std::set<int> rows;
    };
    const auto readPcx = orlin::imageio::detail::readPcx;
    const auto readDcx = orlin::imageio::detail::readDcx;
    // The mono file is 128 + 262 bytes, its one line coded as 130 runs of 63 zeros and one of 2,
    // so decoding and putting only that line keeps a 65535 x 4096 header cheap. The DCX case wraps
    // the same page. The refusing sink is started once but gets no row.
    const std::vector<Case> cases = {
        {"1 bit 65535 x 4096, one line", buildPcx(wideMono), readPcx, false, LoadStatus::Partial,
         "file ends before the last line", 1, {0}},
        {"8 bits x 4 planes 65535 x 4096, one line", buildPcx(wideAlpha), readPcx, false, LoadStatus::Partial,
         "file ends before the last line", 1, {0}},
        {"8 bits 16384 x 16384, header only", buildPcx({.width = 16384, .height = 16384}), readPcx, false,
         LoadStatus::Failed, "no pixel data", 0, {}},
        {"65535 x 65535, over the pixel limit", buildPcx({.width = 65535, .height = 65535, .lines = {bytes({0})}}),
         readPcx, false, LoadStatus::Failed, "image too large", 0, {}},
        {"DCX page 65535 x 4096, one line", buildDcx({buildPcx(wideMono)}), readDcx, false, LoadStatus::Partial,
         "file ends before the last line", 1, {0}},
        {"the sink refuses", buildPcx(wideMono), readPcx, true, LoadStatus::Failed, "image too large", 1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MemoryByteSource memory(c.data);
        CountingByteSource counting(memory);
        RecordingSink sink(c.refuse);
        const LoadResult r = c.read(counting, withBackground(), sink);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.error.toStdString(), c.error);
        EXPECT_EQ(sink.starts, c.starts);
        EXPECT_FALSE(sink.alpha);
        EXPECT_EQ(sink.rows, c.rows);
        // Reads stay within three times the bytes the data holds, whatever size the header
        // declares.
        EXPECT_LE(counting.requested(), 3 * c.data.size());
    }
}

}  // namespace
