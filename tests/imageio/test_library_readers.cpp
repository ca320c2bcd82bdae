// The PNG, GIF, TIFF and JPEG 2000 readers. Fixtures are written by the
// libraries themselves, so the pixels each file holds are known exactly.
// Also cancelling a load, for these readers and the JPEG and BMP ones.

#include "ImageLoader.h"
#include "ImageWriter.h"
#include "CancelProbe.h"
#include "TestImages.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <vector>

#include <gif_lib.h>
#include <openjpeg.h>
#include <png.h>
#include <tiffio.h>

using namespace orlin::imageio;
using orlin::test::colourAt;
using orlin::test::gradientImage;
using orlin::test::readFile;
using orlin::test::writeFile;

namespace {

using Bytes = std::vector<uint8_t>;

// Compares pixel by pixel: alpha exactly, colour within tolerance; the
// colour of a fully transparent pixel carries no meaning and is skipped.
void expectPixels(const QImage &actual, const QImage &expected, int tolerance = 0)
{
    // ASSERT_EQ returns from this void helper on a size mismatch, so the loops below never index
    // past either image.
    ASSERT_EQ(actual.size(), expected.size());
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb a = actual.pixel(x, y);
            const QRgb e = expected.pixel(x, y);
            // A pixel matches when the alphas are equal and, unless the expected pixel is fully
            // transparent, each colour channel is within tolerance. A tolerance of 0 demands exact
            // colour.
            const bool same = qAlpha(a) == qAlpha(e) && (qAlpha(e) == 0 || orlin::test::closeColour(a, e, tolerance));
            if (!same) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << a << ", expected " << e;
                // Stops at the first mismatch, so a wholly wrong image gives one failure message
                // rather than one per pixel.
                return;
            }
        }
    }
}

// An image of the given format built from rows of ARGB values.
QImage imageOf(QImage::Format format, const std::vector<std::vector<QRgb>> &rows)
{
    // Width comes from the first row and height from the row count, so every row must hold as many
    // entries as the first.
    QImage image(int(rows.front().size()), int(rows.size()), format);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, rows[size_t(y)][size_t(x)]);
    }
    return image;
}

// Interleaved 8-bit RGB bytes of the shared gradient.
Bytes gradientRgb(int w, int h)
{
    // Row-major, three bytes per pixel with no padding. This is the row layout PNG takes for 8-bit
    // RGB and TIFF takes for contiguous 8-bit RGB, so one buffer feeds both writers. A 13 x 11
    // gradient gives 429 bytes.
    Bytes bytes;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const QRgb c = colourAt(x, y, w, h);
            bytes.insert(bytes.end(), {uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c))});
        }
    }
    return bytes;
}

// Deterministic bytes that no decoder should make sense of.
QByteArray garbage(int count)
{
    QByteArray bytes;
    // The seed is fixed, so every run produces the same bytes and a failure can be reproduced.
    quint32 state = 12345;
    for (int i = 0; i < count; ++i) {
        // Linear congruential step. Only the top byte is kept, because the low bits of such a
        // generator repeat with very short periods.
        state = state * 1103515245u + 12345u;
        bytes.append(char(state >> 24));
    }
    return bytes;
}

// The CRC-32 that guards every PNG chunk.
quint32 pngCrc(const char *data, int size)
{
    // Reflected CRC-32 with polynomial 0xedb88320. It starts from all ones and inverts at the end,
    // as PNG specifies for the chunk type plus data.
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
    // Most significant byte first. For example, 30000 (0x00007530) becomes 00 00 75 30 at
    // offset..offset+3. The array must already be long enough; nothing is appended.
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char(value >> (24 - 8 * i));
}

// ---- PNG fixtures ---------------------------------------------------------

struct PngSpec {
    int width = 0;
    int height = 0;
    // Goes straight into IHDR together with bitDepth, so the pair must be a combination PNG
    // allows.
    int colourType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    // Its size divided by height gives the row size, so it must hold exactly height equal rows.
    Bytes rows;  // packed rows as libpng takes them (16-bit samples big-endian)
    std::vector<png_color> palette;
    // Written as tRNS, with one alpha per palette entry counted from index 0. Entries past its end
    // stay opaque.
    Bytes paletteAlpha;
    int compressionLevel = -1;  // -1: libpng's default
};

// libpng jumps here on a write error; nothing with a destructor lives in
// this frame.
bool writePngFile(std::FILE *file, const PngSpec &format)
{
    // No error callbacks are given, so on an error libpng's default handler long-jumps to the
    // jmp_buf set below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    // The info struct is created only when the write struct was. A failure of either one takes the
    // same early exit.
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // setjmp returns non-zero when libpng jumps back after an error. Both structs are freed there.
    // It has to be armed before the first call that can fail.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    // Only a level of 0 or more is applied. The truncation test uses 0, which stores the deflate
    // data uncompressed.
    if (format.compressionLevel >= 0)
        png_set_compression_level(png, format.compressionLevel);
    png_set_IHDR(png, info, png_uint_32(format.width), png_uint_32(format.height), format.bitDepth, format.colourType,
                 format.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!format.palette.empty())
        png_set_PLTE(png, info, format.palette.data(), int(format.palette.size()));
    if (!format.paletteAlpha.empty())
        png_set_tRNS(png, info, format.paletteAlpha.data(), int(format.paletteAlpha.size()), nullptr);
    png_write_info(png, info);
    // png_set_interlace_handling returns 7 for Adam7 and 1 otherwise. With it enabled, libpng
    // picks each pass's pixels out of full rows, so the whole image is handed over once per pass.
    const int passes = png_set_interlace_handling(png);
    // Example: the 4 x 2 two-bit palette fixture holds 2 bytes, giving 1 byte per row, four pixels
    // packed into it.
    const size_t rowBytes = format.rows.size() / size_t(format.height);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < format.height; ++y)
            png_write_row(png, format.rows.data() + size_t(y) * rowBytes);
    }
    // Writes the trailing chunks, ending with IEND. Without it the file would read as truncated.
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

QString writePng(const QTemporaryDir &dir, const QString &name, const PngSpec &format)
{
    // The path is returned even when writing failed. The failure shows up through the EXPECT
    // below, and the later load then fails on its own.
    const QString path = dir.filePath(name);
    std::FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
    const bool written = file && writePngFile(file, format);
    // The file is closed whether or not libpng succeeded. writePngFile never closes it.
    if (file)
        std::fclose(file);
    EXPECT_TRUE(written) << "cannot write " << name.toStdString();
    return path;
}

// ---- GIF fixtures ---------------------------------------------------------

struct GifFrame {
    // Position of the frame on the logical screen, in pixels from the top-left.
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool interlaced = false;
    // Empty means the frame has no local colour table and uses the global one.
    std::vector<GifColorType> localMap;
    // -1 writes no graphics control extension. Otherwise this colour index is marked transparent.
    int transparentIndex = -1;
    // Colour indices, width times height of them. Rows are sliced out by width below, so a short
    // buffer is read past its end.
    Bytes pixels;  // row-major, top row first
};

struct GifMapFree {
    void operator()(ColorMapObject *map) const { GifFreeMapObject(map); }
};
using GifMap = std::unique_ptr<ColorMapObject, GifMapFree>;

// GIF colour tables must hold a power of two entries, at least 2. The list is padded with black: 3
// colours become 4, 5 become 8, and 1 becomes 2. An empty list gives a null map, meaning no table.
GifMap makeMap(std::vector<GifColorType> colours)
{
    if (colours.empty())
        return nullptr;
    size_t size = 2;
    while (size < colours.size())
        size *= 2;
    colours.resize(size, GifColorType{0, 0, 0});
    return GifMap(GifMakeMapObject(int(size), colours.data()));
}

QString writeGif(const QTemporaryDir &dir, const QString &name, int screenWidth, int screenHeight,
                 const std::vector<GifColorType> &globalMap, const std::vector<GifFrame> &frames)
{
    const QString path = dir.filePath(name);
    int error = 0;
    // The false argument turns off the existence test, so an existing file at this path is
    // overwritten.
    GifFileType *gif = EGifOpenFileName(QFile::encodeName(path).constData(), false, &error);
    bool written = gif != nullptr;
    if (gif) {
        // Selects GIF89a, which the graphics control extension used for transparency needs.
        EGifSetGifVersion(gif, true);
        GifMap global = makeMap(globalMap);
        // Colour resolution 8 and background index 0. A null global map writes a screen with no
        // global table.
        written = EGifPutScreenDesc(gif, screenWidth, screenHeight, 8, 0, global.get()) == GIF_OK;
        for (const GifFrame &frame : frames) {
            if (frame.transparentIndex >= 0) {
                // Graphics control block: the low bit of the first byte says a transparent index
                // is present, the two delay bytes are zero, and the last byte is the index.
                const GifByteType control[4] = {0x01, 0, 0, GifByteType(frame.transparentIndex)};
                written = written && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK;
            }
            GifMap local = makeMap(frame.localMap);
            written = written && EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height,
                                                  frame.interlaced, local.get()) == GIF_OK;
            // The encoder writes rows in the order given: an interlaced
            // frame is handed over pass by pass.
            std::vector<int> order;
            // Adam-style GIF passes: every 8th row from 0, every 8th from 4, every 4th from 2,
            // then every 2nd from 1. For a height of 10 the order is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
            const int start[] = {0, 4, 2, 1};
            const int step[] = {8, 8, 4, 2};
            for (int pass = 0; pass < (frame.interlaced ? 4 : 1); ++pass) {
                for (int y = frame.interlaced ? start[pass] : 0; y < frame.height;
                     y += frame.interlaced ? step[pass] : 1)
                    order.push_back(y);
            }
            for (int y : order) {
                Bytes row(frame.pixels.begin() + y * frame.width, frame.pixels.begin() + (y + 1) * frame.width);
                // Once written is false, the short-circuit skips the remaining lines but the loops
                // still run to the end.
                written = written && EGifPutLine(gif, row.data(), frame.width) == GIF_OK;
            }
        }
        // The close is evaluated before written, so the handle is always closed and freed even
        // after an earlier failure.
        written = EGifCloseFile(gif, &error) == GIF_OK && written;
    }
    EXPECT_TRUE(written) << "cannot write " << name.toStdString();
    return path;
}

// ---- TIFF fixtures --------------------------------------------------------

struct TiffPage {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t samples = 3;
    uint16_t bits = 8;
    uint16_t photometric = PHOTOMETRIC_RGB;
    uint16_t compression = COMPRESSION_NONE;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    // Each value adds one extra channel after the colour samples, counted in samples.
    std::vector<uint16_t> extraSamples = {};
    // Palette only: each array needs 1 << bits entries, 16-bit values, and all three must be the
    // same length.
    std::vector<uint16_t> red = {}, green = {}, blue = {};  // colour map
    // Ignored when tileSize is non-zero.
    uint32_t rowsPerStrip = 2;
    // Square tiles of this side. libtiff expects a multiple of 16.
    uint32_t tileSize = 0;  // tiled when not 0
    Bytes data = {};        // packed rows
};

QString writeTiff(const QTemporaryDir &dir, const QString &name, const std::vector<TiffPage> &pages)
{
    const QString path = dir.filePath(name);
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    bool written = tif != nullptr;
    // Each page becomes one TIFF directory, in order. The first failure stops the loop, and later
    // pages are not written.
    for (size_t i = 0; written && i < pages.size(); ++i) {
        const TiffPage &p = pages[i];
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, p.width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, p.height);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, p.samples);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, p.bits);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, p.photometric);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_ORIENTATION, p.orientation);
        // Only the compression tag is checked, since it is the one that fails when libtiff lacks
        // the codec.
        written = TIFFSetField(tif, TIFFTAG_COMPRESSION, p.compression) == 1;
        if (p.compression == COMPRESSION_JPEG) {
            TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 95);
            // The writer is handed RGB and libtiff converts it to YCbCr itself, so the fixture
            // data stays RGB.
            TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        }
        // CMYK pages also need the ink set tag so readers know the four samples are C, M, Y and K.
        if (p.photometric == PHOTOMETRIC_SEPARATED)
            TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
        if (!p.extraSamples.empty())
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(p.extraSamples.size()), p.extraSamples.data());
        if (!p.red.empty())
            TIFFSetField(tif, TIFFTAG_COLORMAP, p.red.data(), p.green.data(), p.blue.data());
        // Rounded up to whole bytes. Ten 1-bit pixels take 2 bytes, and three 4-bit pixels take 2
        // bytes. This matches how the fixtures pack their rows.
        const size_t rowBytes = (size_t(p.width) * p.samples * p.bits + 7) / 8;
        if (p.tileSize) {
            TIFFSetField(tif, TIFFTAG_TILEWIDTH, p.tileSize);
            TIFFSetField(tif, TIFFTAG_TILELENGTH, p.tileSize);
            // Whole bytes per pixel are assumed here, so tiling only works with 8- or 16-bit
            // samples.
            const size_t pixelBytes = size_t(p.samples) * p.bits / 8;
            // Edge tiles are filled with zeros past the image. A 40 x 20 image with 16-pixel tiles
            // needs 3 x 2 tiles, and the right column uses only 8 columns of each.
            Bytes tile(size_t(p.tileSize) * p.tileSize * pixelBytes);
            for (uint32_t ty = 0; written && ty < p.height; ty += p.tileSize) {
                for (uint32_t tx = 0; written && tx < p.width; tx += p.tileSize) {
                    std::fill(tile.begin(), tile.end(), 0);
                    for (uint32_t y = ty; y < std::min(ty + p.tileSize, p.height); ++y) {
                        // Columns of real image in this tile: 16 inside, 40 - 32 = 8 in the last
                        // column.
                        const uint32_t n = std::min(p.tileSize, p.width - tx);
                        std::memcpy(tile.data() + (y - ty) * p.tileSize * pixelBytes,
                                    p.data.data() + y * rowBytes + tx * pixelBytes, n * pixelBytes);
                    }
                    // TIFFWriteTile returns -1 on failure and a byte count otherwise.
                    written = TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0) >= 0;
                }
            }
        } else {
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, p.rowsPerStrip);
            Bytes row(rowBytes);
            for (uint32_t y = 0; written && y < p.height; ++y) {
                std::memcpy(row.data(), p.data.data() + y * rowBytes, rowBytes);
                // Scanlines go in top to bottom, one call per row. TIFFWriteScanline returns 1 on
                // success.
                written = TIFFWriteScanline(tif, row.data(), y, 0) == 1;
            }
        }
        // Closes this page's directory and starts the next one, so the next iteration's tags
        // belong to the next page.
        written = written && TIFFWriteDirectory(tif) == 1;
    }
    if (tif)
        TIFFClose(tif);
    EXPECT_TRUE(written) << "cannot write " << name.toStdString();
    return path;
}

// Hand-made little-endian TIFFs with the directory ahead of the pixel data,
// as many writers lay them out (libtiff puts it last, so cutting its files
// loses the directory).
struct TiffEntry {
    // Entries must be given in increasing tag order, as TIFF requires. The type decides how value
    // is read.
    quint16 tag, type;  // type 3 SHORT, 4 LONG
    // count is the number of values. value holds them inline when they fit in four bytes,
    // otherwise it is an offset into the file.
    quint32 count, value;
};

QByteArray tiffDirectoryFirst(const std::vector<TiffEntry> &entries, const QByteArray &tail)
{
    // "II" marks little-endian, and 42 ("*\0") is the TIFF magic number.
    QByteArray bytes("II*\0", 4);
    auto put16 = [&bytes](quint32 v) { bytes.append(char(v & 0xff)).append(char((v >> 8) & 0xff)); };
    auto put32 = [&put16](quint32 v) {
        put16(v & 0xffff);
        put16(v >> 16);
    };
    // The first and only directory starts at offset 8, right after the header.
    put32(8);
    put16(quint32(entries.size()));
    for (const TiffEntry &e : entries) {
        put16(e.tag);
        put16(e.type);
        put32(e.count);
        put32(e.value);  // a SHORT value sits in the low half, little-endian
    }
    // A next-directory offset of 0 ends the chain, so the file has one page.
    put32(0);
    return bytes + tail;
}

// Where the tail starts after a directory of n entries.
quint32 tiffTailOffset(size_t entries)
{
    // 8 header bytes, a 2-byte entry count, 12 bytes per entry and a 4-byte next-directory offset.
    // Ten entries put the tail at 134.
    return quint32(8 + 2 + 12 * entries + 4);
}

// Uncompressed 8-bit RGB, one row per strip.
QByteArray tiffRgbRowStrips(quint32 width, quint32 height, const Bytes &rgb)
{
    // Three SHORT bits-per-sample values take 6 bytes, too many to sit inline, so they go at the
    // start of the tail.
    const quint32 arrays = tiffTailOffset(10);
    const quint32 offsets = arrays + 6;
    const quint32 counts = offsets + 4 * height;
    // For height 128 the offsets start at 140, the counts at 652 and the pixels at 1164, each
    // array being 4 x 128 bytes.
    const quint32 data = counts + 4 * height;
    QByteArray tail;
    auto put32 = [&tail](quint32 v) {
        for (int i = 0; i < 4; ++i)
            tail.append(char((v >> (8 * i)) & 0xff));
    };
    tail.append("\x08\0\x08\0\x08\0", 6);  // bits per sample, three times
    for (quint32 y = 0; y < height; ++y)
        put32(data + y * width * 3);
    for (quint32 y = 0; y < height; ++y)
        put32(width * 3);
    tail.append(reinterpret_cast<const char *>(rgb.data()), qsizetype(rgb.size()));
    // Standard tags in order: width, length, bits per sample, compression 1 (none), photometric 2
    // (RGB), strip offsets, samples per pixel 3, rows per strip 1, strip byte counts and planar
    // configuration 1 (contiguous).
    return tiffDirectoryFirst({{256, 4, 1, width},
                               {257, 4, 1, height},
                               {258, 3, 3, arrays},
                               {259, 3, 1, 1},
                               {262, 3, 1, 2},
                               {273, 4, height, offsets},
                               {277, 3, 1, 3},
                               {278, 4, 1, 1},
                               {279, 4, height, counts},
                               {284, 3, 1, 1}},
                              tail);
}

// One 8-bit grey strip of four bytes, claiming whatever size it is given.
QByteArray tiffClaiming(quint32 width, quint32 height)
{
    // The single strip covers every row and its byte count is 4, so any claimed size past four
    // pixels points at data that is not in the file.
    return tiffDirectoryFirst({{256, 4, 1, width},
                               {257, 4, 1, height},
                               {258, 3, 1, 8},
                               {259, 3, 1, 1},
                               {262, 3, 1, 1},
                               {273, 4, 1, tiffTailOffset(9)},
                               {277, 3, 1, 1},
                               {278, 4, 1, height},
                               {279, 4, 1, 4}},
                              QByteArray("\x10\x20\x30\x40", 4));
}

// ---- JPEG 2000 fixtures ---------------------------------------------------

struct J2kSpec {
    OPJ_CODEC_FORMAT codec = OPJ_CODEC_J2K;
    int width = 0;
    int height = 0;
    OPJ_COLOR_SPACE space = OPJ_CLRSPC_SRGB;
    int precision = 8;
    // dx and dy for components 1 and 2, so their planes hold the width and height divided by this,
    // rounded up.
    int chromaStep = 1;  // components 1 and 2 subsampled by this
    // Marks the last component as alpha, which makes the JP2 writer record it as opacity.
    bool lastIsAlpha = false;
    // Resolution levels in the codestream. The decoder can drop up to one fewer than this.
    int resolutions = 3;
    // Row-major samples, each plane the size of its component after subsampling.
    std::vector<std::vector<int>> planes;  // one per component, its own size
};

// OpenJPEG prints through these handlers, and this one discards every message so test output stays
// quiet.
void quietOpj(const char *, void *) {}

// Lossless (reversible 5/3) through OpenJPEG's encoder.
QString writeJpeg2000(const QTemporaryDir &dir, const QString &name, const J2kSpec &format)
{
    const QString path = dir.filePath(name);
    const auto numcomps = OPJ_UINT32(format.planes.size());
    std::vector<opj_image_cmptparm_t> params(numcomps);
    for (OPJ_UINT32 c = 0; c < numcomps; ++c) {
        opj_image_cmptparm_t &p = params[c];
        std::memset(&p, 0, sizeof(p));
        // Only components 1 and 2 are subsampled. For 6 x 4 with a step of 2 they become 3 x 2,
        // six samples each, matching the sYCC fixture's planes.
        const int step = (c == 1 || c == 2) ? format.chromaStep : 1;
        p.dx = p.dy = OPJ_UINT32(step);
        p.w = OPJ_UINT32((format.width + step - 1) / step);
        p.h = OPJ_UINT32((format.height + step - 1) / step);
        p.prec = OPJ_UINT32(format.precision);
    }
    opj_image_t *image = opj_image_create(numcomps, params.data(), format.space);
    bool written = image != nullptr;
    if (image) {
        // The image area is the full width and height. The subsampled components cover it at their
        // own coarser grid.
        image->x1 = OPJ_UINT32(format.width);
        image->y1 = OPJ_UINT32(format.height);
        for (OPJ_UINT32 c = 0; c < numcomps; ++c)
            std::copy(format.planes[c].begin(), format.planes[c].end(), image->comps[c].data);
        if (format.lastIsAlpha)
            image->comps[numcomps - 1].alpha = 1;

        opj_cparameters_t parameters;
        opj_set_default_encoder_parameters(&parameters);
        parameters.tcp_numlayers = 1;
        // With one layer, rate 0 and distortion allocation on, the layer is coded without rate
        // limiting, which together with the reversible transform keeps the data exact.
        parameters.tcp_rates[0] = 0;
        parameters.cp_disto_alloc = 1;
        // 0 selects the reversible 5/3 wavelet instead of the lossy 9/7 one.
        parameters.irreversible = 0;
        parameters.numresolution = format.resolutions;
        // The multi-component transform needs three equal-sized colour components, so it is turned
        // off for grey and for subsampled chroma.
        parameters.tcp_mct = (numcomps >= 3 && format.chromaStep == 1) ? 1 : 0;

        opj_codec_t *codec = opj_create_compress(format.codec);
        opj_set_error_handler(codec, quietOpj, nullptr);
        opj_set_warning_handler(codec, quietOpj, nullptr);
        opj_set_info_handler(codec, quietOpj, nullptr);
        // OPJ_FALSE opens the stream for writing.
        opj_stream_t *stream = opj_stream_create_default_file_stream(QFile::encodeName(path).constData(), OPJ_FALSE);
        // Each stage runs only if the previous one succeeded. Everything created above is released
        // after this regardless of the outcome.
        written = codec && stream && opj_setup_encoder(codec, &parameters, image) &&
                  opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
                  opj_end_compress(codec, stream);
        opj_stream_destroy(stream);
        opj_destroy_codec(codec);
        opj_image_destroy(image);
    }
    EXPECT_TRUE(written) << "cannot write " << name.toStdString();
    return path;
}

// One plane per channel of an image: red, green, blue, and alpha when asked.
std::vector<std::vector<int>> planesOf(const QImage &image, bool withAlpha)
{
    // Every plane ends up width x height long in row-major order, which matches J2kSpec when
    // nothing is subsampled.
    std::vector<std::vector<int>> planes(withAlpha ? 4 : 3);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            planes[0].push_back(qRed(p));
            planes[1].push_back(qGreen(p));
            planes[2].push_back(qBlue(p));
            if (withAlpha)
                planes[3].push_back(qAlpha(p));
        }
    }
    return planes;
}

// A fixture: writes its file into the folder and says what it must decode to.
struct LosslessCase {
    const char *name;
    // Writes into the shared folder and returns the path. Each case needs its own file name, since
    // all cases share one folder.
    std::function<QString(const QTemporaryDir &)> write;
    QImage expected;
    // Per-channel colour tolerance passed to expectPixels. 0 demands exact colour.
    int tolerance = 0;
};

void checkLossless(const std::vector<LosslessCase> &cases)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const LosslessCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.write(dir);
        const LoadResult result = loadImage(path);
        // A failed load aborts checkLossless, so the remaining cases are not run after it.
        ASSERT_EQ(result.status, LoadStatus::Ok) << result.error.toStdString();
        // The format is part of the contract: the expectations use RGB32 for opaque results and
        // ARGB32 whenever any pixel has alpha below 255.
        EXPECT_EQ(result.image.format(), c.expected.format());
        // fullSize is the size stored in the file, checked separately from the decoded image's
        // size.
        EXPECT_EQ(result.fullSize, c.expected.size());
        expectPixels(result.image, c.expected, c.tolerance);
    }
}

// Transparent black. Since expectPixels ignores colour at alpha 0, this matches any transparent
// pixel.
const QRgb kClear = qRgba(0, 0, 0, 0);

}  // namespace

TEST(LibraryReadersPng, DecodesEveryColourTypeToEightBitPixels)
{
    PngSpec palette;  // 2-bit palette with partial transparency
    palette.width = 4;
    palette.height = 2;
    palette.colourType = PNG_COLOR_TYPE_PALETTE;
    palette.bitDepth = 2;
    palette.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}};
    // Index 0 is fully clear, index 1 is half transparent, and indices 2 and 3 stay opaque.
    palette.paletteAlpha = {0, 128};
    // Four 2-bit indices per byte, highest bits first. 0b00011011 reads 0, 1, 2, 3 and 0b11100100
    // reads 3, 2, 1, 0.
    palette.rows = {0b00011011, 0b11100100};

    PngSpec grey16;
    grey16.width = 2;
    grey16.height = 2;
    grey16.colourType = PNG_COLOR_TYPE_GRAY;
    grey16.bitDepth = 16;
    // Big-endian 16-bit samples 0x1234, 0xffff, 0x0001 and 0x8000 must come out as 0x12, 255, 0
    // and 0x80.
    grey16.rows = {0x12, 0x34, 0xff, 0xff, 0x00, 0x01, 0x80, 0x00};

    PngSpec grey1;
    grey1.width = 3;
    grey1.height = 1;
    grey1.colourType = PNG_COLOR_TYPE_GRAY;
    grey1.bitDepth = 1;
    // Bits 1, 0, 1 give white, black, white. The five low bits only pad the row to a byte.
    grey1.rows = {0b10100000};

    PngSpec rgba;
    rgba.width = 2;
    rgba.height = 1;
    rgba.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    // The second pixel has alpha 255, so it is expected as a plain opaque colour.
    rgba.rows = {200, 100, 50, 128, 1, 2, 3, 255};

    PngSpec interlaced;
    interlaced.width = 13;
    // 13 x 11 is not a multiple of 8, so several Adam7 passes have partial rows and columns.
    interlaced.height = 11;
    interlaced.interlaced = true;
    interlaced.rows = gradientRgb(13, 11);

    checkLossless({
        {"palette with tRNS", [&](const QTemporaryDir &d) { return writePng(d, "palette.png", palette); },
         imageOf(QImage::Format_ARGB32, {{kClear, qRgba(0, 255, 0, 128), qRgb(0, 0, 255), qRgb(10, 20, 30)},
                                         {qRgb(10, 20, 30), qRgb(0, 0, 255), qRgba(0, 255, 0, 128), kClear}})},
        {"grey 16-bit", [&](const QTemporaryDir &d) { return writePng(d, "grey16.png", grey16); },
         imageOf(QImage::Format_RGB32,
                 {{qRgb(0x12, 0x12, 0x12), qRgb(255, 255, 255)}, {qRgb(0, 0, 0), qRgb(0x80, 0x80, 0x80)}})},
        {"grey 1-bit", [&](const QTemporaryDir &d) { return writePng(d, "grey1.png", grey1); },
         imageOf(QImage::Format_RGB32, {{qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(255, 255, 255)}})},
        {"RGBA", [&](const QTemporaryDir &d) { return writePng(d, "rgba.png", rgba); },
         imageOf(QImage::Format_ARGB32, {{qRgba(200, 100, 50, 128), qRgb(1, 2, 3)}})},
        {"interlaced RGB", [&](const QTemporaryDir &d) { return writePng(d, "adam7.png", interlaced); },
         gradientImage(13, 11)},
    });
}

TEST(LibraryReadersGif, PlacesTheFirstFrameOnTheLogicalScreen)
{
    const std::vector<GifColorType> map = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    const QRgb k = qRgb(0, 0, 0), r = qRgb(255, 0, 0), g = qRgb(0, 255, 0), b = qRgb(0, 0, 255);

    // There is no global map: indices 0 and 1 take the frame's own colours, giving o p o over p p
    // o.
    GifFrame local{0, 0, 3, 2, false, {{9, 8, 7}, {70, 80, 90}}, -1, {0, 1, 0, 1, 1, 0}};
    // A 2 x 2 frame at (2, 1) on a 4 x 3 screen. Every pixel it does not cover is expected clear,
    // which makes the result ARGB32.
    GifFrame offset{2, 1, 2, 2, false, {}, -1, {1, 2, 3, 0}};
    // Index 2 is transparent, so the green middle pixel comes out clear.
    GifFrame transparent{0, 0, 3, 1, false, {}, 2, {1, 2, 3}};
    // A 4 x 3 frame on a 3 x 2 screen is clipped: only indices 1 2 3 and 3 2 1 remain visible.
    GifFrame oversized{0, 0, 4, 3, false, {}, -1, {1, 2, 3, 0, 3, 2, 1, 0, 0, 0, 0, 0}};
    GifFrame interlaced{0, 0, 2, 10, true, {}, -1, {}};
    // Row y holds indices y % 4 and (y + 1) % 4, so every row differs from its neighbours and any
    // wrong pass ordering shows up.
    for (int y = 0; y < 10; ++y)
        interlaced.pixels.insert(interlaced.pixels.end(), {uint8_t(y % 4), uint8_t((y + 1) % 4)});
    std::vector<std::vector<QRgb>> interlacedRows;
    const QRgb byIndex[] = {k, r, g, b};
    for (int y = 0; y < 10; ++y)
        interlacedRows.push_back({byIndex[y % 4], byIndex[(y + 1) % 4]});
    // All blue. It must not appear, because only the first frame is decoded.
    GifFrame second{0, 0, 3, 1, false, {}, -1, {3, 3, 3}};

    const QRgb o = qRgb(9, 8, 7), p = qRgb(70, 80, 90);
    checkLossless({
        {"local colour map", [&](const QTemporaryDir &d) { return writeGif(d, "local.gif", 3, 2, {}, {local}); },
         imageOf(QImage::Format_RGB32, {{o, p, o}, {p, p, o}})},
        {"frame at an offset", [&](const QTemporaryDir &d) { return writeGif(d, "offset.gif", 4, 3, map, {offset}); },
         imageOf(QImage::Format_ARGB32,
                 {{kClear, kClear, kClear, kClear}, {kClear, kClear, r, g}, {kClear, kClear, b, k}})},
        {"transparent index",
         [&](const QTemporaryDir &d) { return writeGif(d, "transparent.gif", 3, 1, map, {transparent}); },
         imageOf(QImage::Format_ARGB32, {{r, kClear, b}})},
        {"frame larger than the screen",
         [&](const QTemporaryDir &d) { return writeGif(d, "oversized.gif", 3, 2, map, {oversized}); },
         imageOf(QImage::Format_RGB32, {{r, g, b}, {b, g, r}})},
        {"interlaced", [&](const QTemporaryDir &d) { return writeGif(d, "interlaced.gif", 2, 10, map, {interlaced}); },
         imageOf(QImage::Format_RGB32, interlacedRows)},
        {"animation gives frame 1",
         [&](const QTemporaryDir &d) {
             return writeGif(d, "animated.gif", 3, 1, map, {transparent, second});
         },
         imageOf(QImage::Format_ARGB32, {{r, kClear, b}})},
    });
}

TEST(LibraryReadersTiff, DecodesTheFirstPageOfEveryPhotometric)
{
    // Positional: width, height, samples, bits per sample, photometric and compression. The
    // remaining fields keep their defaults.
    TiffPage rgbLzw{7, 5, 3, 8, PHOTOMETRIC_RGB, COMPRESSION_LZW};
    rgbLzw.data = gradientRgb(7, 5);

    // Stored bottom row first: the reader still hands the rows out as stored.
    TiffPage bottomUp = rgbLzw;
    // The same rows as the LZW page, left uncompressed and tagged bottom-left. The expected image
    // is the gradient unflipped.
    bottomUp.compression = COMPRESSION_NONE;
    bottomUp.orientation = ORIENTATION_BOTLEFT;

    TiffPage tiled{40, 20, 3, 8, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE};
    tiled.tileSize = 16;
    tiled.data = gradientRgb(40, 20);

    TiffPage palette{3, 1, 1, 4, PHOTOMETRIC_PALETTE};
    palette.red.assign(16, 0);
    palette.green.assign(16, 0);
    palette.blue.assign(16, 0);
    // Colour map entries are 16-bit, so 255 * 257 = 65535 is full red and 128 * 257 reduces to
    // 128.
    palette.red[1] = 255 * 257;
    palette.green[2] = 128 * 257;
    palette.blue[15] = 7 * 257;
    // 4-bit indices, high nibble first: 1, 2, 15, plus a padding nibble. They map to red, green
    // 128 and blue 7.
    palette.data = {0x12, 0xf0};

    TiffPage fax{10, 3, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4};
    // In min-is-white, set bits are black. Row 0 has pixels 0 and 9 black, row 1 has all ten black
    // and row 2 has none.
    fax.data = {0b10000000, 0b01000000, 0b11111111, 0b11000000, 0b00000000, 0b00000000};

    TiffPage cmyk{4, 1, 4, 8, PHOTOMETRIC_SEPARATED};
    // Pixels in C, M, Y, K order: no ink is white, full cyan is (0, 255, 255), full black is
    // black, and magenta plus yellow is red.
    cmyk.data = {0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255, 0, 255, 255, 0};

    // libtiff premultiplies unassociated alpha on its RGB path but not on
    // its grey one; associated alpha is stored premultiplied.
    TiffPage unassociated{3, 1, 4, 8, PHOTOMETRIC_RGB};
    unassociated.extraSamples = {EXTRASAMPLE_UNASSALPHA};
    // The third pixel has alpha 0, so its colour is ignored. Tolerance 2 covers rounding when
    // alpha is multiplied in and divided out again.
    unassociated.data = {200, 100, 50, 128, 10, 20, 30, 255, 1, 2, 3, 0};
    TiffPage associated = unassociated;
    associated.extraSamples = {EXTRASAMPLE_ASSOCALPHA};
    // The first pixel premultiplied: 200, 100 and 50 at alpha 128 store as 100, 50 and 25, so both
    // files decode to the same image.
    associated.data = {100, 50, 25, 128, 10, 20, 30, 255, 0, 0, 0, 0};
    TiffPage greyAlpha{2, 1, 2, 8, PHOTOMETRIC_MINISBLACK};
    greyAlpha.extraSamples = {EXTRASAMPLE_UNASSALPHA};
    // A grey value of 100 at alpha 128 and an opaque 40, each expected spread over R, G and B.
    greyAlpha.data = {100, 128, 40, 255};

    TiffPage secondPage{7, 5, 3, 8, PHOTOMETRIC_RGB};
    // All black. Decoding this page instead of the first would fail against the gradient.
    secondPage.data.assign(7 * 5 * 3, 0);

    const QRgb w = qRgb(255, 255, 255), k = qRgb(0, 0, 0);
    const QImage fromAlphaRgb = imageOf(QImage::Format_ARGB32, {{qRgba(200, 100, 50, 128), qRgb(10, 20, 30), kClear}});
    checkLossless({
        {"RGB LZW", [&](const QTemporaryDir &d) { return writeTiff(d, "lzw.tif", {rgbLzw}); }, gradientImage(7, 5)},
        {"bottom-up orientation kept as stored",
         [&](const QTemporaryDir &d) { return writeTiff(d, "botleft.tif", {bottomUp}); }, gradientImage(7, 5)},
        {"tiled Deflate", [&](const QTemporaryDir &d) { return writeTiff(d, "tiled.tif", {tiled}); },
         gradientImage(40, 20)},
        {"palette 4-bit", [&](const QTemporaryDir &d) { return writeTiff(d, "palette.tif", {palette}); },
         imageOf(QImage::Format_RGB32, {{qRgb(255, 0, 0), qRgb(0, 128, 0), qRgb(0, 0, 7)}})},
        {"bilevel G4", [&](const QTemporaryDir &d) { return writeTiff(d, "fax.tif", {fax}); },
         imageOf(QImage::Format_RGB32,
                 {{k, w, w, w, w, w, w, w, w, k}, {k, k, k, k, k, k, k, k, k, k}, {w, w, w, w, w, w, w, w, w, w}})},
        {"CMYK", [&](const QTemporaryDir &d) { return writeTiff(d, "cmyk.tif", {cmyk}); },
         imageOf(QImage::Format_RGB32, {{w, qRgb(0, 255, 255), k, qRgb(255, 0, 0)}})},
        {"RGB with unassociated alpha",
         [&](const QTemporaryDir &d) { return writeTiff(d, "unassoc.tif", {unassociated}); }, fromAlphaRgb, 2},
        {"RGB with associated alpha", [&](const QTemporaryDir &d) { return writeTiff(d, "assoc.tif", {associated}); },
         fromAlphaRgb, 2},
        {"grey with unassociated alpha",
         [&](const QTemporaryDir &d) { return writeTiff(d, "greyalpha.tif", {greyAlpha}); },
         imageOf(QImage::Format_ARGB32, {{qRgba(100, 100, 100, 128), qRgb(40, 40, 40)}})},
        {"two pages give page 1",
         [&](const QTemporaryDir &d) {
             return writeTiff(d, "pages.tif", {rgbLzw, secondPage});
         },
         gradientImage(7, 5)},
    });
}

TEST(LibraryReadersTiff, DecodesJpegCompressedYCbCr)
{
    // The JPEG codec is an optional libtiff build component, so this case can only run where it
    // exists.
    if (!TIFFIsCODECConfigured(COMPRESSION_JPEG))
        GTEST_SKIP() << "libtiff built without JPEG";
    TiffPage jpeg{32, 32, 3, 8, PHOTOMETRIC_YCBCR, COMPRESSION_JPEG};
    // The red/blue split falls at row 16, so each colour fills exactly one strip.
    jpeg.rowsPerStrip = 16;
    QImage expected(32, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const QRgb c = y < 16 ? qRgb(200, 40, 40) : qRgb(40, 40, 200);
            expected.setPixel(x, y, c);
            jpeg.data.insert(jpeg.data.end(), {uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c))});
        }
    }
    checkLossless(
        {{"JPEG YCbCr", [&](const QTemporaryDir &d) { return writeTiff(d, "jpeg.tif", {jpeg}); }, expected, 8}});
}

TEST(LibraryReadersJpeg2000, DecodesLosslessFilesExactly)
{
    const QImage gradient = gradientImage(13, 11);
    QImage translucent(5, 3, QImage::Format_ARGB32);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x)
            translucent.setPixel(x, y, qRgba(x * 50, y * 100, 7, x * 60 + y));
    }
    // Positional: codec, width, height, colour space, precision, chroma step, last-is-alpha,
    // resolution levels and planes.
    J2kSpec jp2{OPJ_CODEC_JP2, 13, 11, OPJ_CLRSPC_SRGB, 8, 1, false, 3, planesOf(gradient, false)};
    J2kSpec j2k = jp2;
    j2k.codec = OPJ_CODEC_J2K;
    J2kSpec rgba{OPJ_CODEC_JP2, 5, 3, OPJ_CLRSPC_SRGB, 8, 1, true, 2, planesOf(translucent, true)};

    // 12-bit samples 0, 2048 and 4095 must scale to 0, 128 and 255 (2048 * 255 / 4095 is about
    // 127.5).
    J2kSpec grey12{OPJ_CODEC_JP2, 3, 1, OPJ_CLRSPC_GRAY, 12, 1, false, 1, {{0, 2048, 4095}}};

    // Chroma at half resolution in a raw codestream: sYCC, upsampled.
    J2kSpec sycc{OPJ_CODEC_J2K, 6, 4, OPJ_CLRSPC_SYCC, 8, 2, false, 2, {}};
    // Full-size luma is 6 x 4 = 24 samples. Each half-size chroma plane is 3 x 2 = 6.
    sycc.planes = {std::vector<int>(24, 150), std::vector<int>(6, 100), std::vector<int>(6, 200)};
    // The usual conversion of Y 150, Cb 100 and Cr 200 gives R = 150 + 1.402 * 72 ≈ 251, G = 150 +
    // 0.344 * 28 - 0.714 * 72 ≈ 108 and B = 150 - 1.772 * 28 ≈ 100.
    const QImage syccExpected =
        imageOf(QImage::Format_RGB32, std::vector<std::vector<QRgb>>(4, std::vector<QRgb>(6, qRgb(251, 108, 100))));

    checkLossless({
        {"JP2 RGB", [&](const QTemporaryDir &d) { return writeJpeg2000(d, "rgb.jp2", jp2); }, gradient},
        // The codec follows the content, not the extension.
        {"J2K RGB named .jp2", [&](const QTemporaryDir &d) { return writeJpeg2000(d, "raw.jp2", j2k); }, gradient},
        {"J2K RGB", [&](const QTemporaryDir &d) { return writeJpeg2000(d, "rgb.j2k", j2k); }, gradient},
        {"JP2 RGBA", [&](const QTemporaryDir &d) { return writeJpeg2000(d, "rgba.jp2", rgba); }, translucent},
        {"JP2 grey 12-bit", [&](const QTemporaryDir &d) { return writeJpeg2000(d, "grey.jp2", grey12); },
         imageOf(QImage::Format_RGB32, {{qRgb(0, 0, 0), qRgb(128, 128, 128), qRgb(255, 255, 255)}})},
        {"J2K sYCC subsampled", [&](const QTemporaryDir &d) { return writeJpeg2000(d, "sycc.j2c", sycc); },
         syccExpected, 1},
    });
}

TEST(LibraryReadersJpeg2000, ShrinksByResolutionLevelsButNotBelowTheLeastSize)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Six resolution levels, so the decoder may halve up to five times.
    const J2kSpec format{
        OPJ_CODEC_J2K, 400, 300, OPJ_CLRSPC_SRGB, 8, 1, false, 6, planesOf(gradientImage(400, 300), false)};
    const QString path = writeJpeg2000(dir, "big.j2k", format);

    const struct {
        QSize least;
        QSize decoded;
    } cases[] = {
        {QSize(100, 75), QSize(100, 75)},   {QSize(101, 75), QSize(200, 150)},
        {QSize(100, 76), QSize(200, 150)},  {QSize(1, 1), QSize(13, 10)},  // six levels: reduce 5 at most
        {QSize(400, 300), QSize(400, 300)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "least " << c.least.width() << "x" << c.least.height());
        LoadOptions options;
        QSize seenFull;
        // The callback receives the full size and returns the smallest size the caller accepts.
        // The reader picks the coarsest level still at least that large in both directions.
        options.leastSize = [&](QSize full) {
            seenFull = full;
            return c.least;
        };
        const LoadResult result = loadImage(path, options);
        ASSERT_EQ(result.status, LoadStatus::Ok) << result.error.toStdString();
        EXPECT_EQ(seenFull, QSize(400, 300));
        EXPECT_EQ(result.fullSize, QSize(400, 300));
        EXPECT_EQ(result.image.size(), c.decoded);
        const QImage &image = result.image;
        // Reduced levels average neighbouring pixels, so corners are compared loosely, with a
        // tolerance of 24.
        EXPECT_TRUE(orlin::test::closeColour(image.pixel(0, 0), colourAt(0, 0, 400, 300), 24));
        EXPECT_TRUE(orlin::test::closeColour(image.pixel(image.width() - 1, image.height() - 1),
                                             colourAt(399, 299, 400, 300), 24));
    }
}

// Files cut short keep the rows decoded before the cut; the rest is the
// background colour.
TEST(LibraryReadersTruncated, KeepsTheRowsDecodedBeforeTheEnd)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int w = 128, h = 128;  // several IDAT reads and strips before the cut

    PngSpec png;
    png.width = w;
    png.height = h;
    png.rows = gradientRgb(w, h);
    // With stored deflate the file bytes follow the rows in order, so cutting the file at 60% cuts
    // the image partway down.
    png.compressionLevel = 0;  // stored deflate: bytes and rows match up
    GifFrame frame{0, 0, w, h, false, {}, -1, {}};
    const QByteArray noise = garbage(w * h);  // barely compressible: many data blocks
    for (char byte : noise)
        frame.pixels.push_back(uint8_t(byte) % 4);
    const std::vector<GifColorType> map = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

    const struct {
        const char *name;
        QString path;
    } cases[] = {
        {"png", writePng(dir, "cut.png", png)},
        {"tiff", writeFile(dir.path(), "cut.tif", tiffRgbRowStrips(w, h, gradientRgb(w, h)))},
        {"gif", writeGif(dir, "cut.gif", w, h, map, {frame})},
    };
    const QRgb background = qRgb(1, 2, 3);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray whole = readFile(c.path);
        const QString cut = writeFile(dir.path(), QStringLiteral("short-") + QFileInfo(c.path).fileName(),
                                      whole.left(whole.size() * 6 / 10));
        // The uncut file's decode is the reference for what the top row must hold.
        const LoadResult complete = loadImage(c.path);
        LoadOptions options;
        options.background = background;
        const LoadResult result = loadImage(cut, options);
        ASSERT_EQ(result.status, LoadStatus::Partial) << result.error.toStdString();
        // A partial result still carries a message saying why it stopped.
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_EQ(result.fullSize, QSize(w, h));
        ASSERT_EQ(result.image.size(), QSize(w, h));
        for (int x = 0; x < w; ++x) {
            EXPECT_EQ(result.image.pixel(x, 0), complete.image.pixel(x, 0)) << "top row, x " << x;
            // Rows the decoder never reached must be filled with the caller's background, not left
            // at zero.
            EXPECT_EQ(result.image.pixel(x, h - 1), background) << "bottom row, x " << x;
        }
    }
}

TEST(LibraryReadersProgress, EndsAtHundred)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    PngSpec png;
    png.width = 20;
    png.height = 30;
    png.rows = gradientRgb(20, 30);
    TiffPage tiff{20, 30, 3, 8, PHOTOMETRIC_RGB};
    tiff.data = gradientRgb(20, 30);
    // 20 x 30 = 600 pixels, all index 1.
    GifFrame frame{0, 0, 20, 30, false, {}, -1, Bytes(600, 1)};
    const J2kSpec j2k{OPJ_CODEC_J2K, 20, 30, OPJ_CLRSPC_SRGB, 8, 1, false, 2, planesOf(gradientImage(20, 30), false)};
    const QString paths[] = {
        writePng(dir, "p.png", png),
        writeTiff(dir, "p.tif", {tiff}),
        writeGif(dir, "p.gif", 20, 30, {{0, 0, 0}, {9, 9, 9}}, {frame}),
        writeJpeg2000(dir, "p.jp2", j2k),
    };
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        std::vector<int> seen;
        LoadOptions options;
        options.progress = [&seen](int percent) { seen.push_back(percent); };
        // The percentages must start at 0, end at 100 and never go backwards.
        ASSERT_EQ(loadImage(path, options).status, LoadStatus::Ok);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.front(), 0);
        EXPECT_EQ(seen.back(), 100);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    }
}

// Damaged files of every kind: never Ok, never a crash, and a result whose
// status matches its image.
TEST(LibraryReadersTroublesome, RefusesDamagedFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    PngSpec pngSpec;
    pngSpec.width = 32;
    pngSpec.height = 32;
    pngSpec.rows = gradientRgb(32, 32);
    const QByteArray png = readFile(writePng(dir, "valid.png", pngSpec));
    // IHDR follows the 8-byte signature, a 4-byte length and the type at 12. Width sits at 16 and
    // height at 20. The CRC at 29 covers the type and 13 data bytes, 17 bytes from offset 12.
    QByteArray hugePng = png;  // IHDR claiming 30000 x 30000, its CRC mended
    putBigEndian32(hugePng, 16, 30000);
    putBigEndian32(hugePng, 20, 30000);
    putBigEndian32(hugePng, 29, pngCrc(hugePng.constData() + 12, 17));

    GifFrame frame{0, 0, 32, 32, false, {}, -1, Bytes(32 * 32, 1)};
    const QByteArray gif = readFile(writeGif(dir, "valid.gif", 32, 32, {{0, 0, 0}, {200, 0, 0}}, {frame}));
    QByteArray hugeGif = gif;  // logical screen 65535 x 65535
    // The logical screen width and height are little-endian 16-bit values at bytes 6 to 9, right
    // after "GIF89a".
    hugeGif[6] = hugeGif[7] = hugeGif[8] = hugeGif[9] = char(0xff);

    TiffPage tiffPage{32, 32, 3, 8, PHOTOMETRIC_RGB, COMPRESSION_LZW};
    tiffPage.data = gradientRgb(32, 32);
    const QByteArray tiff = readFile(writeTiff(dir, "valid.tif", {tiffPage}));

    const J2kSpec j2kSpec{
        OPJ_CODEC_J2K, 32, 32, OPJ_CLRSPC_SRGB, 8, 1, false, 3, planesOf(gradientImage(32, 32), false)};
    const QByteArray j2k = readFile(writeJpeg2000(dir, "valid.j2k", j2kSpec));
    J2kSpec jp2Spec = j2kSpec;
    jp2Spec.codec = OPJ_CODEC_JP2;
    const QByteArray jp2 = readFile(writeJpeg2000(dir, "valid.jp2", jp2Spec));
    QByteArray hugeJ2k = j2k;  // SIZ: a single 100000 x 100000 tile
    // After SOC and SIZ, the codestream holds Xsiz at 8, Ysiz at 12, XTsiz at 24 and YTsiz at 28.
    // Setting all four makes one 100000 x 100000 tile.
    for (int offset : {8, 12, 24, 28})
        putBigEndian32(hugeJ2k, offset, 100000);

    // The JP2 signature box: length 12, type "jP  ", then the fixed four bytes CR LF 0x87 LF.
    const QByteArray jp2Signature("\x00\x00\x00\x0cjP  \r\n\x87\n", 12);
    const struct {
        const char *name;
        const char *fileName;
        QByteArray bytes;
    } cases[] = {
        {"png empty", "empty.png", {}},
        {"png truncated", "cut.png", png.left(png.size() / 2)},
        {"png garbage", "junk.png", png.left(8) + garbage(300)},
        {"png absurd size", "huge.png", hugePng},
        {"gif empty", "empty.gif", {}},
        {"gif truncated", "cut.gif", gif.left(gif.size() / 2)},
        {"gif garbage", "junk.gif", QByteArray("GIF89a") + garbage(300)},
        {"gif absurd size", "huge.gif", hugeGif},
        {"tiff empty", "empty.tif", {}},
        {"tiff truncated", "cut.tif", tiff.left(tiff.size() / 2)},
        {"tiff garbage", "junk.tiff", QByteArray("II*\0", 4) + garbage(300)},
        {"tiff absurd size", "huge.tif", tiffClaiming(100000, 100000)},
        {"raw fax without a TIFF header", "page.g3f", garbage(300)},
        {"jp2 empty", "empty.jp2", {}},
        {"jp2 truncated", "cut.jp2", jp2.left(jp2.size() / 2)},
        {"jp2 garbage", "junk.jp2", jp2Signature + garbage(300)},
        {"j2k truncated", "cut.j2k", j2k.left(j2k.size() / 2)},
        {"j2k garbage", "junk.j2c", QByteArray("\xff\x4f\xff\x51", 4) + garbage(300)},
        {"j2k absurd size", "huge.jpc", hugeJ2k},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const LoadResult result = loadImage(writeFile(dir.path(), QString::fromLatin1(c.fileName), c.bytes));
        // Partial is allowed because a cut file can still yield its leading rows.
        EXPECT_TRUE(result.status == LoadStatus::Failed || result.status == LoadStatus::Partial)
            << "status " << int(result.status);
        // A partial result must carry an image and a failed one must not.
        EXPECT_EQ(result.hasImage(), result.status == LoadStatus::Partial);
        // Every refusal must say why.
        EXPECT_FALSE(result.error.isEmpty());
    }
}

// ---- Cancelling -----------------------------------------------------------

namespace {

// One file per reader whose progress moves many times before the end.
// OpenJPEG reports nothing until it is done, so JPEG 2000 is not here.
struct CancelCase {
    const char *name;
    QString path;
};

std::vector<CancelCase> cancelCases(const QTemporaryDir &dir)
{
    // Many rows, so each reader reports progress often enough for the cancel flag to be seen
    // midway.
    const int w = 64, h = 256;
    PngSpec png;
    png.width = w;
    png.height = h;
    png.rows = gradientRgb(w, h);
    TiffPage tiff{uint32_t(w), uint32_t(h), 3, 8, PHOTOMETRIC_RGB};
    tiff.data = gradientRgb(w, h);
    const GifFrame frame{0, 0, w, h, false, {}, -1, Bytes(size_t(w) * h, 1)};
    return {
        {"jpeg", writeFile(dir.path(), "c.jpg", encodeJpeg(gradientImage(w, h), 90))},
        {"png", writePng(dir, "c.png", png)},
        {"gif", writeGif(dir, "c.gif", w, h, {{0, 0, 0}, {9, 9, 9}}, {frame})},
        {"tiff", writeTiff(dir, "c.tif", {tiff})},
        {"bmp", writeFile(dir.path(), "c.bmp", encodeBmp(gradientImage(w, h)))},
    };
}

void expectCancelled(const LoadResult &result)
{
    // Cancelling counts as a failure with no image at all. Unlike a truncated file, it is never a
    // partial result.
    EXPECT_EQ(result.status, LoadStatus::Failed);
    EXPECT_TRUE(result.image.isNull());
    // The error text must be exactly kCancelledError, so callers can tell a cancel apart from
    // other failures.
    EXPECT_EQ(result.error.toStdString(), kCancelledError);
}

}  // namespace

TEST(LoadCancel, FlagSetBeforehandDecodesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const CancelCase &c : cancelCases(dir)) {
        SCOPED_TRACE(c.name);
        // Set before loading starts, so the reader must check it before decoding anything.
        const std::atomic<bool> cancel{true};
        int reports = 0;
        LoadOptions options;
        options.cancel = &cancel;
        options.progress = [&reports](int) { ++reports; };
        expectCancelled(loadImage(c.path, options));
        // Not even the opening 0% report may be made.
        EXPECT_EQ(reports, 0);
    }
}

// The flag is set from the progress callback a fifth of the way in: the
// reader must stop at its next look, before it reports anything more.
TEST(LoadCancel, FlagSetPartwayStopsTheDecode)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const CancelCase &c : cancelCases(dir)) {
        SCOPED_TRACE(c.name);
        orlin::test::CancelProbe probe;
        expectCancelled(loadImage(c.path, probe.options));
        // setAt is the percentage at which the probe raised the flag. At least 20 and below 100
        // means the decode was really partway.
        EXPECT_GE(probe.setAt, 20);
        EXPECT_LT(probe.setAt, 100);
        // No progress may be reported after the flag was set.
        EXPECT_EQ(probe.reportsAfter, 0);
    }
}
