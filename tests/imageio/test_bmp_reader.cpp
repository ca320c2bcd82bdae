// BMP, DIB and RLE files built byte by byte and read through loadImage(),
// so that the extension dispatch is part of every case; the reader is called
// directly where what it reads and puts is the point.

#include "ImageLoader.h"
#include "Readers.h"
#include "RowSink.h"
#include "support/LittleEndianBytes.h"
#include "support/PixelProbes.h"
#include "support/ReaderProbes.h"
#include "support/TestImages.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace {

using orlin::imageio::ByteSource;
using orlin::imageio::FileByteSource;
using orlin::imageio::kMaxImageSide;
using orlin::imageio::LoadOptions;
using orlin::imageio::LoadResult;
using orlin::imageio::LoadStatus;
using orlin::imageio::loadImage;
using orlin::imageio::makeRowSink;
using orlin::imageio::MemoryByteSource;
using orlin::imageio::detail::readBmp;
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

// Stored rows, each padded to a multiple of 4 bytes as BMP requires.
QByteArray rows(std::initializer_list<QByteArray> stored)
{
    QByteArray out;
    for (const QByteArray &row : stored) {
        out += row;
        // Pads each row to the next multiple of 4: a 3-byte row gets 1 zero, a 6-byte row 2, a
        // 4-byte row none.
        out += QByteArray((4 - row.size() % 4) % 4, '\0');
    }
    return out;
}

// One file for buildBmp; the defaults make a 1 × 1, 24-bit, uncompressed bitmap with a 40-byte
// header and a file header.
struct BmpParts {
    quint32 headerSize = 40;            // 12, 16, 40, 52, 56, 64, 108, 124
    qint32 width = 1;
    qint32 height = 1;                  // negative: rows stored top-down
    int bits = 24;
    quint32 compression = 0;
    quint32 colorsUsed = 0;
    std::array<quint32, 4> headerMasks{};  // red, green, blue, alpha; in headers of 52 bytes and more
    // Written straight after the header and before the palette, where bit fields follow a 40-byte
    // header.
    std::vector<quint32> masksAfterHeader = {};
    // Stored as blue, green, red, plus a zero byte unless the header is 12 bytes.
    std::vector<QRgb> palette = {};
    // Written as given: callers pad rows themselves, through rows(), when the format needs it.
    QByteArray pixels = {};
    // false leaves a bare DIB that starts with the header size.
    bool fileHeader = true;
};

QByteArray buildBmp(const BmpParts &p)
{
    QByteArray dib;
    put32(dib, p.headerSize);
    // The 12-byte core header holds width and height in 16 bits each; every other size uses 32.
    if (p.headerSize == 12) {
        put16(dib, quint32(p.width));
        put16(dib, quint32(p.height));
        put16(dib, 1);
        put16(dib, p.bits);
    } else {
        put32(dib, quint32(p.width));
        put32(dib, quint32(p.height));
        put16(dib, 1);
        put16(dib, p.bits);
        // From 40 bytes on: compression, an image size equal to the pixel bytes given, resolution,
        // colours used and an important-colours count of 0.
        if (p.headerSize >= 40) {
            put32(dib, p.compression);
            put32(dib, quint32(p.pixels.size()));
            put32(dib, 2835);
            put32(dib, 2835);
            put32(dib, p.colorsUsed);
            put32(dib, 0);
        }
        if (p.headerSize >= 52) {
            for (int i = 0; i < 3; ++i)
                put32(dib, p.headerMasks[i]);
        }
        if (p.headerSize >= 56)
            put32(dib, p.headerMasks[3]);
        // Zeros up to the declared size, so fields the builder does not write (the rest of a 64-,
        // 108- or 124-byte header) read as 0; a 16-byte header already ends after the bit count,
        // and a 20-byte one gets 4 zero bytes.
        dib += QByteArray(int(p.headerSize) - dib.size(), '\0');
    }
    for (quint32 mask : p.masksAfterHeader)
        put32(dib, mask);
    for (QRgb c : p.palette) {
        dib += bytes({qBlue(c), qGreen(c), qRed(c)});
        if (p.headerSize != 12)
            dib += '\0';
    }
    // Offset of the pixels within the DIB; the file header adds its own 14 bytes, giving 54 for a
    // plain 40-byte 24-bit file.
    const int bitsOffset = int(dib.size());
    dib += p.pixels;
    if (!p.fileHeader)
        return dib;
    QByteArray file("BM");
    // File size, the two reserved 16-bit zeros written as one 32-bit zero, then the pixel offset.
    put32(file, quint32(14 + dib.size()));
    put32(file, 0);
    put32(file, quint32(14 + bitsOffset));
    return file + dib;
}

// Tests read this colour where no data reached: RLE skips, rows past a cut, pixels right of an
// early end of line.
LoadOptions withBackground()
{
    LoadOptions options;
    options.background = kBackground;
    return options;
}

// Red, green, blue, white, then twelve computed colours: index 15 is qRgb(150, 75, 15).
std::vector<QRgb> sixteenColours()
{
    std::vector<QRgb> palette = {kRed, kGreen, kBlue, kWhite};
    for (int i = 4; i < 16; ++i)
        palette.push_back(qRgb(i * 10, i * 5, i));
    return palette;
}

// One good file, the size and format it must load as, and probes naming pixels and the colours
// they must have.
struct DecodeCase {
    const char *name;
    const char *fileName;
    BmpParts parts;
    QSize size;
    QImage::Format format;
    std::vector<Probe> probes;
};

// The 16-bit cases show short fields scaled to 8 bits, v × 8 + v / 4 for 5 bits: 0x4101 in 5-5-5
// has red 16, green 8, blue 1, read as 132, 66, 8. 0x0C1F in 5-6-5 has red 1, green 32, blue 31,
// read as 8, 130, 255, with green scaled as v × 4 + v / 16. 0xFC00 sets the unused top bit yet
// still reads pure red.
std::vector<DecodeCase> decodeCases()
{
    // Indices 0 to 3 name red, green, blue and white. In the RLE8 case 2,0 paints two reds on row
    // 2 (bottom-up); 0,2,2,1 moves right 2 and up 1 to x 4 of row 1; 2,1 paints two greens; 0,0
    // ends the line; 0,3 with 2,3,1 writes blue, white, green plus one pad byte for the odd count;
    // 1,0 puts red at x 3; 0,1 ends the bitmap. Every pixel not painted reads background.
    const std::vector<QRgb> rgbw = {kRed, kGreen, kBlue, kWhite};
    // Compression 4 means RLE24 under the 64-byte OS/2 header: 3 then 30, 20, 10 is a run of three
    // pixels stored blue, green, red, and the absolute run of three pixels is nine bytes plus one
    // pad. The same code under a 40-byte header is the embedded JPEG troubleCases expects to fail,
    // just as compression 3 is bit fields here but the OS/2 Huffman case there.
    return {
        {"OS/2 1.x core header, 8 bits, short 3-byte palette", "core8.bmp",
         {.headerSize = 12, .width = 3, .height = 2, .bits = 8, .palette = rgbw,
          .pixels = rows({bytes({0, 1, 2}), bytes({3, 0, 1})})},
         {3, 2}, QImage::Format_RGB32,
         {{0, 1, kRed}, {2, 1, kBlue}, {0, 0, kWhite}, {2, 0, kGreen}}},
        {"OS/2 1.x core header, 24 bits, no file header", "core24.dib",
         {.headerSize = 12, .width = 2, .height = 2, .bits = 24,
          .pixels = rows({bytes({0, 0, 255, 0, 255, 0}), bytes({255, 0, 0, 10, 20, 30})}),
          .fileHeader = false},
         {2, 2}, QImage::Format_RGB32,
         {{0, 1, kRed}, {1, 1, kGreen}, {0, 0, kBlue}, {1, 0, qRgb(30, 20, 10)}}},
        {"OS/2 2.x 16-byte header, 4 bits", "os2v2.bmp",
         {.headerSize = 16, .width = 4, .height = 1, .bits = 4, .palette = {kRed, kGreen, kBlue},
          .pixels = rows({bytes({0x01, 0x20})})},
         {4, 1}, QImage::Format_RGB32,
         {{0, 0, kRed}, {1, 0, kGreen}, {2, 0, kBlue}, {3, 0, kRed}}},
        {"OS/2 2.x 64-byte header, 1 bit", "os2v2mono.bmp",
         {.headerSize = 64, .width = 10, .height = 2, .bits = 1, .palette = {kBlack, kWhite},
          .pixels = rows({bytes({0x80, 0x40}), bytes({0x7F, 0xC0})})},
         {10, 2}, QImage::Format_RGB32,
         {{0, 1, kWhite}, {1, 1, kBlack}, {9, 1, kWhite}, {0, 0, kBlack}, {1, 0, kWhite}, {9, 0, kWhite}}},
        {"OS/2 2.x RLE24 with end of line and an absolute run", "os2rle24.bmp",
         {.headerSize = 64, .width = 4, .height = 2, .bits = 24, .compression = 4,
          .pixels = bytes({3, 30, 20, 10, 0, 0,
                           0, 3, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0,
                           0, 1})},
         {4, 2}, QImage::Format_RGB32,
         {{0, 1, qRgb(10, 20, 30)}, {2, 1, qRgb(10, 20, 30)}, {3, 1, kBackground},
          {0, 0, kBlue}, {1, 0, kGreen}, {2, 0, kRed}, {3, 0, kBackground}}},
        {"4 bits, palette size from the bit depth", "pal4.bmp",
         {.width = 3, .height = 1, .bits = 4, .palette = sixteenColours(),
          .pixels = rows({bytes({0x3F, 0x20})})},
         {3, 1}, QImage::Format_RGB32,
         {{0, 0, kWhite}, {1, 0, qRgb(150, 75, 15)}, {2, 0, kBlue}}},
        {"8 bits, three colours used", "pal8.bmp",
         {.width = 5, .height = 1, .bits = 8, .colorsUsed = 3, .palette = {kRed, kGreen, kBlue},
          .pixels = rows({bytes({2, 1, 0, 1, 2})})},
         {5, 1}, QImage::Format_RGB32,
         {{0, 0, kBlue}, {2, 0, kRed}, {4, 0, kBlue}}},
        {"24 bits bottom-up", "bgr.bmp",
         {.width = 3, .height = 2,
          .pixels = rows({bytes({0, 0, 255, 0, 255, 0, 255, 0, 0}), bytes({1, 2, 3, 4, 5, 6, 7, 8, 9})})},
         {3, 2}, QImage::Format_RGB32,
         {{0, 1, kRed}, {1, 1, kGreen}, {2, 1, kBlue}, {0, 0, qRgb(3, 2, 1)}, {2, 0, qRgb(9, 8, 7)}}},
        {"24 bits top-down", "topdown.bmp",
         {.width = 3, .height = -2,
          .pixels = rows({bytes({0, 0, 255, 0, 255, 0, 255, 0, 0}), bytes({1, 2, 3, 4, 5, 6, 7, 8, 9})})},
         {3, 2}, QImage::Format_RGB32,
         {{0, 0, kRed}, {2, 0, kBlue}, {0, 1, qRgb(3, 2, 1)}, {2, 1, qRgb(9, 8, 7)}}},
        {"16 bits, 5-5-5 by default, top bit ignored", "rgb555.bmp",
         {.width = 2, .height = 1, .bits = 16,
          .pixels = rows({bytes({0x00, 0xFC, 0x01, 0x41})})},
         {2, 1}, QImage::Format_RGB32,
         {{0, 0, kRed}, {1, 0, qRgb(132, 66, 8)}}},
        {"16 bits, 5-6-5 bit fields after the header", "rgb565.bmp",
         {.width = 3, .height = 1, .bits = 16, .compression = 3,
          .masksAfterHeader = {0xF800, 0x07E0, 0x001F},
          .pixels = rows({bytes({0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x0C})})},
         {3, 1}, QImage::Format_RGB32,
         {{0, 0, kRed}, {1, 0, kGreen}, {2, 0, qRgb(8, 130, 255)}}},
        {"32 bits BGRX, the fourth byte ignored", "bgrx.bmp",
         {.width = 2, .height = 1, .bits = 32,
          .pixels = rows({bytes({0x10, 0x20, 0x30, 0x00, 0x40, 0x50, 0x60, 0x7F})})},
         {2, 1}, QImage::Format_RGB32,
         {{0, 0, qRgb(0x30, 0x20, 0x10)}, {1, 0, qRgb(0x60, 0x50, 0x40)}}},
        {"52-byte header, 32-bit fields in an unusual order", "rgbx.bmp",
         {.headerSize = 52, .width = 1, .height = 1, .bits = 32, .compression = 3,
          .headerMasks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0},
          .pixels = bytes({0x11, 0x22, 0x33, 0x44})},
         {1, 1}, QImage::Format_RGB32,
         {{0, 0, qRgb(0x11, 0x22, 0x33)}}},
        {"V4 header, 32 bits with alpha", "v4alpha.bmp",
         {.headerSize = 108, .width = 2, .height = 1, .bits = 32, .compression = 3,
          .headerMasks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
          .pixels = bytes({0, 0, 255, 128, 0, 255, 0, 255})},
         {2, 1}, QImage::Format_ARGB32,
         {{0, 0, qRgba(255, 0, 0, 128)}, {1, 0, kGreen}}},
        {"V5 header, 32 bits whose alpha is all zero shows opaque", "v5zeroalpha.bmp",
         {.headerSize = 124, .width = 2, .height = 1, .bits = 32, .compression = 3,
          .headerMasks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
          .pixels = bytes({0, 0, 255, 0, 9, 8, 7, 0})},
         {2, 1}, QImage::Format_RGB32,
         {{0, 0, kRed}, {1, 0, qRgb(7, 8, 9)}}},
        {"V5 header, BI_RGB with a top-byte alpha mask keeps alpha", "v5bgra.bmp",
         {.headerSize = 124, .width = 1, .height = 1, .bits = 32, .compression = 0,
          .headerMasks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
          .pixels = bytes({0, 0, 255, 64})},
         {1, 1}, QImage::Format_ARGB32,
         {{0, 0, qRgba(255, 0, 0, 64)}}},
        {"alpha bit fields after the plain header", "alphafields.bmp",
         {.width = 2, .height = 1, .bits = 32, .compression = 6,
          .masksAfterHeader = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
          .pixels = bytes({255, 0, 0, 0, 0, 0, 255, 255})},
         {2, 1}, QImage::Format_ARGB32,
         {{0, 0, qRgba(0, 0, 255, 0)}, {1, 0, kRed}}},
        {"RLE8 with delta, end of line and an absolute run", "image.rle",
         {.width = 6, .height = 3, .bits = 8, .compression = 1, .palette = rgbw,
          .pixels = bytes({2, 0,  0, 2, 2, 1,  2, 1,  0, 0,
                           0, 3, 2, 3, 1, 0,  1, 0,  0, 1})},
         {6, 3}, QImage::Format_RGB32,
         {{0, 2, kRed}, {1, 2, kRed}, {2, 2, kBackground}, {5, 2, kBackground},
          {0, 1, kBackground}, {3, 1, kBackground}, {4, 1, kGreen}, {5, 1, kGreen},
          {0, 0, kBlue}, {1, 0, kWhite}, {2, 0, kGreen}, {3, 0, kRed}, {4, 0, kBackground}}},
        {"RLE4 with delta, end of line and a padded absolute run", "rle4.bmp",
         {.width = 8, .height = 2, .bits = 4, .compression = 2, .palette = sixteenColours(),
          .pixels = bytes({5, 0x01,  0, 0,
                           0, 2, 1, 0,  0, 5, 0x23, 0x12, 0x30, 0,  0, 1})},
         {8, 2}, QImage::Format_RGB32,
         {{0, 1, kRed}, {1, 1, kGreen}, {4, 1, kRed}, {5, 1, kBackground},
          {0, 0, kBackground}, {1, 0, kBlue}, {2, 0, kWhite}, {3, 0, kGreen}, {5, 0, kWhite},
          {6, 0, kBackground}}},
        {"RLE8 run past the right edge is clipped, not carried into the next row", "clip.rle",
         {.width = 3, .height = 2, .bits = 8, .compression = 1, .palette = rgbw,
          .pixels = bytes({5, 0,  0, 0,  1, 1,  0, 1})},
         {3, 2}, QImage::Format_RGB32,
         {{0, 1, kRed}, {2, 1, kRed}, {0, 0, kGreen}, {1, 0, kBackground}, {2, 0, kBackground}}},
        {"RLE4 absolute run past the right edge, indices past the palette read black", "clip4.bmp",
         {.width = 3, .height = 1, .bits = 4, .compression = 2, .colorsUsed = 2, .palette = {kRed, kGreen},
          .pixels = bytes({0, 5, 0x01, 0x7F, 0x10, 0,  0, 1})},
         {3, 1}, QImage::Format_RGB32,
         {{0, 0, kRed}, {1, 0, kGreen}, {2, 0, kBlack}}},
        {"RLE8 runs after a delta past the last row are ignored", "pasttop.rle",
         {.width = 2, .height = 2, .bits = 8, .compression = 1, .palette = rgbw,
          .pixels = bytes({2, 0,  0, 2, 0, 5,  2, 1,  0, 1})},
         {2, 2}, QImage::Format_RGB32,
         {{0, 1, kRed}, {1, 1, kRed}, {0, 0, kBackground}, {1, 0, kBackground}}},
        {"bare DIB, 8 bits: palette after the header, pixels after the palette", "bare8.dib",
         {.width = 2, .height = 1, .bits = 8, .colorsUsed = 2, .palette = {kRed, kGreen},
          .pixels = rows({bytes({1, 0})}), .fileHeader = false},
         {2, 1}, QImage::Format_RGB32,
         {{0, 0, kGreen}, {1, 0, kRed}}},
        {"bare DIB, 16-bit fields after the header", "bare565.dib",
         {.width = 2, .height = 1, .bits = 16, .compression = 3,
          .masksAfterHeader = {0xF800, 0x07E0, 0x001F},
          .pixels = rows({bytes({0x1F, 0x00, 0x00, 0xF8})}), .fileHeader = false},
         {2, 1}, QImage::Format_RGB32,
         {{0, 0, kBlue}, {1, 0, kRed}}},
    };
}

// Each case goes through loadBytes under its own file name, so .bmp, .dib and .rle each reach the
// reader by extension.
TEST(BmpReaderDecode, HeaderKindsBitDepthsAndCompressions)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const DecodeCase &c : decodeCases()) {
        SCOPED_TRACE(c.name);
        const LoadResult r = loadBytes(dir, c.fileName, buildBmp(c.parts), withBackground());
        ASSERT_EQ(r.status, LoadStatus::Ok) << r.error.toStdString();
        EXPECT_EQ(r.fullSize, c.size);
        // ASSERT rather than EXPECT: the probes index the image and must not run on a wrong size.
        ASSERT_EQ(r.image.size(), c.size);
        EXPECT_EQ(r.image.format(), c.format);
        expectPixels(r.image, c.probes);
    }
}

TEST(BmpReaderDecode, ProgressEndsAtHundred)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<int> seen;
    LoadOptions options;
    options.progress = [&seen](int percent) { seen.push_back(percent); };
    // Rows of 120 bytes need no padding, so 4800 bytes of grey fill all 40 rows exactly.
    const BmpParts parts{.width = 40, .height = 40, .pixels = QByteArray(40 * 40 * 3, '\x7F')};
    const LoadResult r = loadBytes(dir, "progress.bmp", buildBmp(parts), options);
    ASSERT_EQ(r.status, LoadStatus::Ok);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 100);
    // is_sorted accepts repeats: progress may stay the same between calls but must never go back.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

// One file the reader must refuse or decode only in part; the test below requires a non-empty
// error unless the status is Ok.
struct TroubleCase {
    const char *name;
    const char *fileName;
    QByteArray data;
    LoadStatus status;
    std::vector<Probe> probes;  // for Ok and Partial
};

// The cut happens before buildBmp, so the image-size and file-size fields agree with the shorter
// data and only width and height promise more.
QByteArray withPixelsCut(BmpParts parts, int keep)
{
    parts.pixels.truncate(keep);
    return buildBmp(parts);
}

// Each row of fourRows is 6 bytes padded to 8. Cutting at 8 + 8 + 3 keeps rows 3 and 2 whole plus
// one pixel of row 1, and the test expects that pixel to read background: a row is put only when
// whole.
std::vector<TroubleCase> troubleCases()
{
    // Four stored rows of two pixels: bottom row red, then green, blue, white.
    const BmpParts fourRows{.width = 2, .height = 4,
                            .pixels = rows({bytes({0, 0, 255, 0, 0, 255}), bytes({0, 255, 0, 0, 255, 0}),
                                            bytes({255, 0, 0, 255, 0, 0}),
                                            bytes({255, 255, 255, 255, 255, 255})})};
    // Paints a red row, ends it, a green row, ends it, then a red row and the end marker; cut at 6
    // bytes it stops after the green run with no end of line, so row 0 stays background.
    const BmpParts rle8{.width = 4, .height = 3, .bits = 8, .compression = 1, .palette = {kRed, kGreen},
                        .pixels = bytes({4, 0, 0, 0, 4, 1, 0, 0, 4, 0, 0, 1})};
    // File header plus the 40-byte info header; the 30-byte cut below ends 16 bytes into the info
    // header.
    const QByteArray goodHeader = buildBmp(fourRows).left(14 + 40);
    // wide.bmp: 70000 one-bit pixels take 8750 bytes, padded to 8752, so exactly one row is
    // present while 70000 × 70000 is far past the pixel limit. tall.bmp: a 16000-pixel 24-bit row
    // needs 48000 bytes and only 10 are there. A height of 0x80000000 has no positive counterpart
    // in 32 bits.
    return {
        {"empty file", "empty.bmp", {}, LoadStatus::Failed, {}},
        {"file header only", "short.bmp", buildBmp(fourRows).left(10), LoadStatus::Failed, {}},
        {"info header cut short", "cut.bmp", goodHeader.left(30), LoadStatus::Failed, {}},
        {"not a bitmap", "text.bmp", QByteArray("hello, this is not an image at all"), LoadStatus::Failed, {}},
        {"bare DIB with an unknown header size", "odd.dib",
         buildBmp({.headerSize = 20, .width = 1, .height = 1, .pixels = rows({bytes({1, 2, 3})}),
                   .fileHeader = false}),
         LoadStatus::Failed, {}},
        {"pixel data cut in the third row", "cut3.bmp", withPixelsCut(fourRows, 8 + 8 + 3), LoadStatus::Partial,
         {{0, 3, kRed}, {1, 3, kRed}, {0, 2, kGreen}, {1, 2, kGreen}, {0, 1, kBackground}, {1, 0, kBackground}}},
        {"RLE8 stream cut in the second row", "cutrle.bmp",
         withPixelsCut(rle8, 6), LoadStatus::Partial,
         {{0, 2, kRed}, {3, 2, kRed}, {0, 1, kGreen}, {3, 1, kGreen}, {0, 0, kBackground}}},
        {"no pixel data at all", "nopixels.bmp", withPixelsCut(fourRows, 0), LoadStatus::Failed, {}},
        {"width and height of two billion", "huge.bmp",
         buildBmp({.width = 0x7FFFFFFF, .height = 0x7FFFFFFF, .pixels = QByteArray(64, '\0')}),
         LoadStatus::Failed, {}},
        {"most negative height", "minheight.bmp",
         buildBmp({.width = 1, .height = qint32(0x80000000), .pixels = QByteArray(64, '\0')}),
         LoadStatus::Failed, {}},
        {"one row present but far over the pixel limit", "wide.bmp",
         buildBmp({.width = 70000, .height = 70000, .bits = 1, .palette = {kBlack, kWhite},
                   .pixels = QByteArray(8752, '\0')}),
         LoadStatus::Failed, {}},
        {"within the pixel limit but less than one row of data", "tall.bmp",
         buildBmp({.width = 16000, .height = 16000, .pixels = QByteArray(10, '\0')}), LoadStatus::Failed, {}},
        {"zero width", "zerow.bmp", buildBmp({.width = 0, .height = 4, .pixels = QByteArray(16, '\0')}),
         LoadStatus::Failed, {}},
        {"zero height", "zeroh.bmp", buildBmp({.width = 4, .height = 0, .pixels = QByteArray(16, '\0')}),
         LoadStatus::Failed, {}},
        {"palette index beyond the palette reads black", "badindex.bmp",
         buildBmp({.width = 2, .height = 1, .bits = 8, .colorsUsed = 2, .palette = {kRed, kGreen},
                   .pixels = rows({bytes({7, 1})})}),
         LoadStatus::Ok, {{0, 0, kBlack}, {1, 0, kGreen}}},
        {"RLE8 declared for 4-bit pixels", "rle8bits4.bmp",
         buildBmp({.width = 2, .height = 1, .bits = 4, .compression = 1, .pixels = bytes({2, 0, 0, 1})}),
         LoadStatus::Failed, {}},
        {"embedded JPEG", "jpeg.bmp",
         buildBmp({.width = 2, .height = 1, .compression = 4, .pixels = bytes({0xFF, 0xD8, 0xFF, 0xD9})}),
         LoadStatus::Failed, {}},
        {"embedded PNG", "png.bmp",
         buildBmp({.width = 2, .height = 1, .compression = 5, .pixels = QByteArray("\x89PNG\r\n\x1a\n", 8)}),
         LoadStatus::Failed, {}},
        {"OS/2 Huffman 1D", "huffman.bmp",
         buildBmp({.headerSize = 64, .width = 8, .height = 1, .bits = 1, .compression = 3,
                   .palette = {kBlack, kWhite}, .pixels = QByteArray(8, '\0')}),
         LoadStatus::Failed, {}},
    };
}

// Failed must leave a null image and an error; Partial keeps the image for probing but must still
// carry an error.
TEST(BmpReaderTroublesomeFiles, FailOrGivePartialWithoutCrashing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const TroubleCase &c : troubleCases()) {
        SCOPED_TRACE(c.name);
        const LoadResult r = loadBytes(dir, c.fileName, c.data, withBackground());
        ASSERT_EQ(r.status, c.status) << r.error.toStdString();
        if (c.status == LoadStatus::Failed) {
            EXPECT_TRUE(r.image.isNull());
            EXPECT_FALSE(r.error.isEmpty());
            continue;
        }
        if (c.status == LoadStatus::Partial) {
            EXPECT_FALSE(r.error.isEmpty());
        }
        expectPixels(r.image, c.probes);
    }
}

// The picture sits at the start of a 1 GB file (a sparse one: the rest is
// a hole). The reader asks its source for the headers, the palette and the
// pixels it decodes, a chunk at most beyond them, never the whole file.
TEST(BmpReaderLargeFiles, ReadsOnlyThePictureAtTheStartOfAHugeFile)
{
    struct Case {
        const char *name;
        BmpParts parts;
        std::vector<Probe> probes;
    };
    // In the RLE8 case 3,1 paints row 1 green, 0,0 ends it, 1,0 puts red at x 0 of row 0 and 0,1
    // ends the bitmap. The 9-pixel 1-bit row takes 2 bytes padded to 4, each 0x80 setting the
    // first pixel of its byte, pixels 0 and 8.
    const std::vector<Case> cases = {
        {"24 bits",
         {.width = 2, .height = 2, .pixels = rows({bytes({0, 0, 255, 0, 255, 0}), bytes({255, 0, 0, 9, 8, 7})})},
         {{0, 1, kRed}, {1, 1, kGreen}, {0, 0, kBlue}, {1, 0, qRgb(7, 8, 9)}}},
        {"RLE8", {.width = 3, .height = 2, .bits = 8, .compression = 1, .palette = {kRed, kGreen},
                  .pixels = bytes({3, 1, 0, 0, 1, 0, 0, 1})},
         {{0, 1, kGreen}, {2, 1, kGreen}, {0, 0, kRed}, {1, 0, kBackground}}},
        {"bare DIB, 1 bit", {.width = 9, .height = 1, .bits = 1, .palette = {kBlack, kWhite},
                             .pixels = rows({bytes({0x80, 0x80})}), .fileHeader = false},
         {{0, 0, kWhite}, {1, 0, kBlack}, {8, 0, kWhite}}},
    };
    constexpr qint64 kFileSize = qint64(1) << 30;
    // At most 256 KiB requested from a 1 GiB file, a 4096th of it.
    constexpr qint64 kMostRead = qint64(256) << 10;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeSparseFile(dir.path(), QStringLiteral("sparse.bmp"), buildBmp(c.parts), kFileSize);
        ASSERT_FALSE(path.isEmpty());
        FileByteSource file(path);
        ASSERT_EQ(file.size(), kFileSize);
        // readBmp is called directly on a counting wrapper around the file, so the bytes requested
        // can be checked; the sink comes from the same options and finish is given their
        // background.
        CountingByteSource counting(file);
        const LoadOptions options = withBackground();
        const auto sink = makeRowSink(options);
        const LoadResult r = readBmp(counting, options, *sink);
        ASSERT_EQ(r.status, LoadStatus::Ok) << r.error.toStdString();
        const QImage image = sink->finish(options.background);
        EXPECT_EQ(image.size(), QSize(c.parts.width, c.parts.height));
        expectPixels(image, c.probes);
        EXPECT_LT(counting.requested(), kMostRead);
        // The same file through loadImage, by path and extension, must load too.
        EXPECT_EQ(loadImage(path, options).status, LoadStatus::Ok);
    }
}

// Headers declaring huge pictures over a few bytes of data. The reader
// refuses before the sink allocates anything, or starts the sink and puts
// only the rows it decoded (the sink fills the rest, and a resampling sink
// never holds the whole): its own reads and rows follow the data, not the
// declared size.
TEST(BmpReaderLargeFiles, HeaderBombsCostOnlyWhatTheirDataHolds)
{
    constexpr qint32 kWide = kMaxImageSide;  // 2^20 x 256 is just within the pixel limit
    const std::vector<QRgb> palette = {kRed, kGreen};
    // Every RLE8 case declares 2^20 × 256 with two palette entries, so only the stream varies.
    auto rle8 = [&](const QByteArray &stream) {
        return buildBmp({.width = kWide, .height = 256, .bits = 8, .compression = 1, .palette = palette,
                         .pixels = stream});
    };
    // A hundred ends of line walk from row 255 down to row 155, then 200 greens land there and the
    // data stops with no end marker; the skipped rows must not show among the puts.
    QByteArray manyEndsOfLine;
    for (int i = 0; i < 100; ++i)
        manyEndsOfLine += bytes({0, 0});
    manyEndsOfLine += bytes({200, 1});
    // refuse is given to the RecordingSink; starts and rows are the start count and the row
    // numbers it must have recorded, numbered from the top, so a bottom-up file's first stored row
    // is 255 or 65535.
    struct Case {
        const char *name;
        QByteArray data;
        bool refuse;
        LoadStatus status;
        const char *error;
        int starts;
        std::set<int> rows;
    };
    // The first two cases hold less than one row (49152 and 131072 bytes needed, 10 present) and
    // fail with no start; two 12288-byte rows of a 4096-wide file give exactly the two bottom
    // rows. In the first RLE8 case 255 greens and 255 reds both fall in row 255 before the data
    // runs out. Two deltas of 255 up leave the image, so the run after them is dropped and the
    // status is Ok.
    const std::vector<Case> cases = {
        {"24 bits, 16384 x 16384 over ten bytes",
         buildBmp({.width = 16384, .height = 16384, .pixels = QByteArray(10, '\0')}), false, LoadStatus::Failed,
         "no pixel data", 0, {}},
        {"1 bit, 2^20 x 256 over ten bytes",
         buildBmp({.width = kWide, .height = 256, .bits = 1, .palette = {kBlack, kWhite},
                   .pixels = QByteArray(10, '\0')}),
         false, LoadStatus::Failed, "no pixel data", 0, {}},
        {"one pixel wider than the longest side",
         buildBmp({.width = kWide + 1, .height = 1, .bits = 1, .palette = {kBlack, kWhite},
                   .pixels = QByteArray(10, '\0')}),
         false, LoadStatus::Failed, "image too large", 0, {}},
        {"24 bits, 4096 x 65536 with two rows",
         buildBmp({.width = 4096, .height = 65536, .pixels = QByteArray(2 * 4096 * 3, '\x40')}), false,
         LoadStatus::Partial, "file ends before the last row", 1, {65535, 65534}},
        {"RLE8 2^20 x 256, one run and the data ends", rle8(bytes({255, 1, 255, 0})), false, LoadStatus::Partial,
         "compressed data ends early", 1, {255}},
        {"RLE8, rows left by a hundred ends of line are not put", rle8(manyEndsOfLine), false, LoadStatus::Partial,
         "compressed data ends early", 1, {155}},
        {"RLE8 ending the bitmap at once", rle8(bytes({0, 1})), false, LoadStatus::Ok, "", 1, {}},
        {"RLE8 deltas past the top", rle8(bytes({0, 2, 255, 255, 0, 2, 255, 255, 9, 1})), false, LoadStatus::Ok,
         "", 1, {}},
        {"RLE8 the sink refuses", rle8(bytes({4, 1, 0, 1})), true, LoadStatus::Failed, "image too large", 1, {}},
        {"24 bits the sink refuses", buildBmp({.width = 4096, .height = 65536, .pixels = QByteArray(4096 * 3, '\0')}),
         true, LoadStatus::Failed, "image too large", 1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MemoryByteSource memory(c.data);
        CountingByteSource counting(memory);
        RecordingSink sink(c.refuse);
        const LoadResult r = readBmp(counting, withBackground(), sink);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.error.toStdString(), c.error);
        EXPECT_EQ(sink.starts, c.starts);
        EXPECT_EQ(sink.rows, c.rows);
        // Reads stay within twice the file's bytes, not the declared size: the 16384 × 16384 case
        // would otherwise ask for 805,306,368.
        EXPECT_LE(counting.requested(), 2 * c.data.size());
    }
}

}  // namespace
