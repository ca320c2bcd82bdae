#pragma once

// Image files written byte by byte, for what no library writes on request:
// BMP palettes and run-length coding, OS/2 headers, PCX and DCX, GIF with
// palette indices past its colour table, and TIFF and PNG headers claiming
// whatever size a test wants. Everything little-endian unless the format
// says otherwise.

#include <QByteArray>
#include <QRgb>

#include <vector>

namespace orlin::robustness {

// ---- BMP ------------------------------------------------------------------

enum BmpCompression { BmpRgb = 0, BmpRle8 = 1, BmpRle4 = 2 };

struct BmpFields {
    int headerSize = 40;  // 12: the OS/2 header, 16-bit sizes and 3-byte palette entries
    qint64 width = 0;
    qint64 height = 0;  // positive: rows stored bottom-up
    int bits = 24;
    int compression = BmpRgb;
    std::vector<QRgb> palette;
    QByteArray pixels;  // as stored after the palette
};

QByteArray bmpFile(const BmpFields &fields);

// Rows of palette indices, top row first, as an uncompressed BMP stores
// them: bottom-up, 8 or 4 bits an index, each row padded to four bytes.
QByteArray bmpIndexRows(const std::vector<QByteArray> &rows, int bits);

// The same rows run-length coded (RLE8 or RLE4), bottom-up, each row closed
// by an end-of-line code and the whole by end-of-bitmap.
QByteArray bmpRleRows(const std::vector<QByteArray> &rows, int bits);

// ---- PCX and DCX ----------------------------------------------------------

struct PcxFields {
    int bits = 8;
    int planes = 1;
    int width = 0;  // the header stores xMax = width - 1, so up to 65536
    int height = 0;
    std::vector<QByteArray> lines;  // unencoded, planes x bytes per line each
    QByteArray trailer;             // e.g. the 256-colour palette
};

// Run-length coded lines after the 128-byte header.
QByteArray pcxFile(const PcxFields &fields);

// The palette block that ends an 8-bit file: marker 0x0C, then entries.
// Fewer than 256 entries make a short block.
QByteArray pcxTrailingPalette(const std::vector<QRgb> &entries);

// A DCX container whose only page is pcx.
QByteArray dcxFile(const QByteArray &pcx);

// ---- GIF ------------------------------------------------------------------

struct GifFields {
    int width = 0;  // both the screen and the one frame
    int height = 0;
    std::vector<QRgb> colourTable;  // global; empty: no table at all
    QByteArray indices;             // row-major; fewer than width x height: the data ends early
};

// One frame, its LZW data written as 9-bit literal codes with a clear code
// often enough that the code size never grows, so any index 0..255 can be
// stored whatever the colour table's size.
QByteArray gifFile(const GifFields &fields);

// ---- TIFF -----------------------------------------------------------------

enum TiffType { TiffShort = 3, TiffLong = 4 };

struct TiffField {
    quint16 tag;
    quint16 type;
    quint32 count;
    quint32 value;  // a SHORT value sits in the low half
};

// A little-endian TIFF whose only directory comes first; tail follows it,
// at tiffTailOffset(fields.size()).
QByteArray tiffFile(const std::vector<TiffField> &fields, const QByteArray &tail);
quint32 tiffTailOffset(size_t fieldCount);

// ---- PNG ------------------------------------------------------------------

// A chunk with its length and CRC.
QByteArray pngChunk(const char *type, const QByteArray &data);

// Signature and IHDR.
QByteArray pngHead(quint32 width, quint32 height, int bitDepth, int colourType, bool interlaced);

// A zlib stream holding data in stored (uncompressed) blocks.
QByteArray zlibStored(const QByteArray &data);

}  // namespace orlin::robustness
