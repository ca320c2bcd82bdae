/*
 * Builds image files byte by byte from field structs, so a test can put any value into any header.
 * BMP, PCX, DCX, GIF and TIFF values go out little-endian through put16 and put32; PNG lengths,
 * sizes and checksums go out big-endian through putBigEndian32. The PCX and BMP run-length coders
 * share forEachRun, and GIF data is packed by GifCodeWriter. PNG chunks and zlib streams carry the
 * CRC-32 and Adler-32 sums computed here. Each function only returns bytes and writes nothing to
 * disk.
 */
#include "HandBuiltFormats.h"

#include "support/LittleEndianBytes.h"

#include <algorithm>

namespace orlin::robustness {

using test::put16;
using test::put32;

namespace {

void putBigEndian32(QByteArray &out, quint32 v)
{
    // Most significant byte first, as PNG stores its integers.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((v >> shift) & 0xff));
}

// Runs of equal bytes in a row, longest first cut at limit.
template <typename OnRun>
void forEachRun(const QByteArray &row, int limit, OnRun onRun)
{
    for (int i = 0; i < row.size();) {
        int run = 1;
        // A run starts at one byte and grows while the next byte matches and limit is not reached.
        // With limit 63, seventy equal bytes come out as runs of 63 and 7.
        while (i + run < row.size() && run < limit && row[i + run] == row[i])
            ++run;
        onRun(run, uchar(row[i]));
        i += run;
    }
}

// PCX run-length coding of one line: single bytes with both top bits set
// go out as runs of one.
QByteArray pcxEncodeLine(const QByteArray &line)
{
    QByteArray out;
    forEachRun(line, 63, [&out](int run, uchar b) {
        // The count byte is 0xC0 with the run in its low six bits, which is why runs stop at 63. A
        // lone byte of 0xC0 or more would itself read as a count, so it gets a count of one: 0xC5
        // becomes C1 C5, and five zeros become C5 00.
        if (run > 1 || b >= 0xC0)
            out += char(0xC0 | run);
        out += char(b);
    });
    return out;
}

// LSB-first packing of fixed-width codes, as GIF's LZW stores them.
class GifCodeWriter {
public:
    void put(int code, int width)
    {
        // New codes go above the pending bits, and whole bytes leave from the bottom. count_ is
        // below 8 after every put, so a 9-bit code plus pending bits always fits in 32 bits.
        bits_ |= quint32(code) << count_;
        count_ += width;
        while (count_ >= 8) {
            bytes_.append(char(bits_ & 0xff));
            bits_ >>= 8;
            count_ -= 8;
        }
    }
    QByteArray finish()
    {
        // The last partial byte goes out with zero bits above the final code.
        if (count_ > 0)
            bytes_.append(char(bits_ & 0xff));
        return bytes_;
    }

private:
    QByteArray bytes_;
    quint32 bits_ = 0;
    int count_ = 0;
};

quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xffffffffu;
    for (char c : data) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

}  // namespace

QByteArray bmpFile(const BmpFields &fields)
{
    QByteArray dib;
    put32(dib, quint32(fields.headerSize));
    // The 12-byte OS/2 header holds only 16-bit width and height, planes and bit count; every
    // other header size uses 32-bit sizes plus the compression and table fields.
    if (fields.headerSize == 12) {
        put16(dib, quint32(fields.width));
        put16(dib, quint32(fields.height));
        put16(dib, 1);
        put16(dib, quint32(fields.bits));
    } else {
        put32(dib, quint32(fields.width));
        put32(dib, quint32(fields.height));
        put16(dib, 1);
        put16(dib, quint32(fields.bits));
        put32(dib, quint32(fields.compression));
        // The image-size field is the byte length of pixels as given, and the colours-used field
        // is the palette's entry count.
        put32(dib, quint32(fields.pixels.size()));
        put32(dib, 2835);
        put32(dib, 2835);
        put32(dib, quint32(fields.palette.size()));
        put32(dib, 0);
        // Zero-fills up to headerSize, so a larger header gets its extra fields as zeros.
        dib += QByteArray(fields.headerSize - dib.size(), '\0');
    }
    for (QRgb c : fields.palette) {
        // Palette entries are stored blue, green, red, with a fourth zero byte except after the
        // OS/2 header.
        dib.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
        if (fields.headerSize != 12)
            dib.append('\0');
    }
    // Pixels start after the 14-byte file header, the DIB header and the palette. A 40-byte header
    // with 16 colours gives 14 + 40 + 64 = 118.
    const quint32 pixelOffset = quint32(14 + dib.size());
    dib += fields.pixels;
    QByteArray file("BM");
    put32(file, quint32(14 + dib.size()));
    put32(file, 0);
    put32(file, pixelOffset);
    return file + dib;
}

QByteArray bmpIndexRows(const std::vector<QByteArray> &rows, int bits)
{
    QByteArray out;
    // Walking the rows in reverse stores the bottom row first, matching a positive height.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        QByteArray stored;
        if (bits == 8) {
            stored = *row;
        } else {
            // At 4 bits the left index goes in the high nibble; an odd width leaves the last low
            // nibble zero. Each index is masked to its low four bits.
            for (int x = 0; x < row->size(); x += 2) {
                const int high = uchar(row->at(x)) & 0x0f;
                const int low = x + 1 < row->size() ? uchar(row->at(x + 1)) & 0x0f : 0;
                stored.append(char(high << 4 | low));
            }
        }
        // Pads each row to a multiple of four: a width of 5 at 4 bits packs into 3 bytes plus 1
        // pad byte.
        out += stored + QByteArray((4 - stored.size() % 4) % 4, '\0');
    }
    return out;
}

QByteArray bmpRleRows(const std::vector<QByteArray> &rows, int bits)
{
    QByteArray out;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        // Only encoded mode is written: a count of up to 255 and then the value. RLE4 repeats the
        // index in both nibbles, so every pixel of the run gets that index.
        forEachRun(*row, 255, [&](int run, uchar index) {
            out.append(char(run));
            out.append(char(bits == 8 ? index : (index & 0x0f) << 4 | (index & 0x0f)));
        });
        // 00 00 ends each row, and 00 01 after the last row ends the bitmap.
        out.append('\0').append('\0');
    }
    out.append('\0').append('\1');
    return out;
}

QByteArray pcxFile(const PcxFields &fields)
{
    // Bytes per plane line, rounded up: a width of 5 at 1 bit needs 1 byte, and at 8 bits it needs
    // 5.
    const int bytesPerLine = (fields.width * fields.bits + 7) / 8;
    QByteArray file;
    // Manufacturer byte, version 5, run-length encoding, then bits per pixel per plane; the window
    // runs from 0,0 to width - 1 and height - 1.
    file.append(char(0x0A)).append(char(5)).append(char(1)).append(char(fields.bits));
    put16(file, 0);
    put16(file, 0);
    put16(file, quint32(fields.width - 1));
    put16(file, quint32(fields.height - 1));
    put16(file, 72);
    put16(file, 72);
    file += QByteArray(48, '\0');  // 16-colour palette: unused at 8 bits
    file.append('\0').append(char(fields.planes));
    put16(file, quint32(bytesPerLine));
    put16(file, 1);
    // The header is zero-filled to its fixed 128 bytes before the line data.
    file += QByteArray(128 - file.size(), '\0');
    for (const QByteArray &line : fields.lines)
        file += pcxEncodeLine(line);
    return file + fields.trailer;
}

QByteArray pcxTrailingPalette(const std::vector<QRgb> &entries)
{
    QByteArray out(1, char(0x0C));
    for (QRgb c : entries)
        out.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
    return out;
}

QByteArray dcxFile(const QByteArray &pcx)
{
    QByteArray file;
    put32(file, 987654321);
    // The offset table's single entry points past 12 bytes: the identifier, this offset and the
    // zero that ends the table.
    put32(file, 12);  // the only page follows the table
    put32(file, 0);
    return file + pcx;
}

QByteArray gifFile(const GifFields &fields)
{
    QByteArray file("GIF89a");
    put16(file, quint32(fields.width));
    put16(file, quint32(fields.height));
    int sizeField = 0;
    // Finds the smallest table of 2 << sizeField entries that holds the colours. With 16 colours
    // the loop stops at 3, giving 16 entries; a single colour gives 0 and 2 entries.
    while ((2 << sizeField) < int(fields.colourTable.size()))
        ++sizeField;
    // 0x80 marks a global table and 0x70 sets the colour-resolution bits; the background index and
    // aspect bytes follow as zero.
    file.append(char(fields.colourTable.empty() ? 0 : 0x80 | 0x70 | sizeField));
    file.append('\0').append('\0');
    if (!fields.colourTable.empty()) {
        for (int i = 0; i < (2 << sizeField); ++i) {
            // Pads the table with black up to its power-of-two size.
            const QRgb c = i < int(fields.colourTable.size()) ? fields.colourTable[size_t(i)] : 0;
            file.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
        }
    }
    file.append(char(0x2C));
    put16(file, 0);
    put16(file, 0);
    put16(file, quint32(fields.width));
    put16(file, quint32(fields.height));
    // Packed byte zero: no local table and no interlacing.
    file.append('\0');

    // Minimum code size 8: clear is 256, end 257, and each literal after the
    // first adds a table entry; clearing every 250 codes keeps the next
    // entry below 512, where the decoder would widen codes to 10 bits.
    constexpr int kClear = 256, kEnd = 257, kWidth = 9, kCodesPerClear = 250;
    GifCodeWriter codes;
    codes.put(kClear, kWidth);
    int sinceClear = 0;
    for (char index : fields.indices) {
        // Each clear restarts the table, so no code wider than 9 bits is needed. An empty indices
        // array still yields a clear code followed by the end code.
        if (sinceClear == kCodesPerClear) {
            codes.put(kClear, kWidth);
            sinceClear = 0;
        }
        codes.put(uchar(index), kWidth);
        ++sinceClear;
    }
    codes.put(kEnd, kWidth);
    const QByteArray data = codes.finish();

    // The minimum code size byte, then the data in sub-blocks of at most 255 bytes, each led by
    // its length.
    file.append(char(8));
    for (int i = 0; i < data.size(); i += 255) {
        const QByteArray block = data.mid(i, 255);
        file.append(char(block.size())).append(block);
    }
    // A zero-length sub-block ends the data, and 0x3B ends the file.
    file.append('\0').append(char(0x3B));
    return file;
}

quint32 tiffTailOffset(size_t fieldCount)
{
    // Header of 8 bytes, entry count of 2, 12 bytes per entry and the 4-byte next-directory
    // offset. Five fields put the tail at offset 74.
    return quint32(8 + 2 + 12 * fieldCount + 4);
}

QByteArray tiffFile(const std::vector<TiffField> &fields, const QByteArray &tail)
{
    // "II" marks little-endian byte order, followed by 42; the directory sits straight after, at
    // offset 8.
    QByteArray bytes("II*\0", 4);
    put32(bytes, 8);
    put16(bytes, quint32(fields.size()));
    // Entries are written in the order given, with no sorting.
    for (const TiffField &f : fields) {
        put16(bytes, f.tag);
        put16(bytes, f.type);
        put32(bytes, f.count);
        put32(bytes, f.value);
    }
    // A zero next-directory offset makes this the only directory.
    put32(bytes, 0);
    return bytes + tail;
}

QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray out;
    // The length counts only the data, while the CRC covers the four type bytes together with the
    // data.
    putBigEndian32(out, quint32(data.size()));
    const QByteArray typed = QByteArray(type, 4) + data;
    out += typed;
    putBigEndian32(out, crc32(typed));
    return out;
}

QByteArray pngHead(quint32 width, quint32 height, int bitDepth, int colourType, bool interlaced)
{
    QByteArray ihdr;
    putBigEndian32(ihdr, width);
    putBigEndian32(ihdr, height);
    // Compression and filter method are both 0; the last byte is the interlace flag.
    ihdr.append(char(bitDepth)).append(char(colourType)).append('\0').append('\0').append(char(interlaced ? 1 : 0));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr);
}

QByteArray zlibStored(const QByteArray &data)
{
    // A zlib header with deflate compression and no preset dictionary.
    QByteArray out("\x78\x01", 2);
    qsizetype at = 0;
    do {
        // Stored blocks hold at most 65535 bytes. The do loop writes at least one block, so empty
        // data still gets one final empty block; 70000 bytes become a block of 65535 and a final
        // block of 4465.
        const qsizetype n = std::min<qsizetype>(65535, data.size() - at);
        // The final-block bit is set only on the last block. The type bits are zero, meaning
        // stored, and LEN is followed by its complement NLEN.
        out.append(char(at + n == data.size() ? 1 : 0));
        put16(out, quint32(n));
        put16(out, quint32(~n & 0xffff));
        out += data.mid(at, n);
        at += n;
    } while (at < data.size());
    // Adler-32 over the uncompressed data, written big-endian after the blocks.
    quint32 a = 1, b = 0;
    for (char c : data) {
        a = (a + quint8(c)) % 65521;
        b = (b + a) % 65521;
    }
    putBigEndian32(out, b << 16 | a);
    return out;
}

}  // namespace orlin::robustness
