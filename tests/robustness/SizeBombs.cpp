// Headers declaring enormous pictures over a few bytes of data: a reader
// that trusts the header and allocates for it, or walks every declared row
// of nothing at full size, shows here as memory or time.

#include "DamagedFiles.h"
#include "HandBuiltFormats.h"

#include "support/LittleEndianBytes.h"

#include <QtEndian>

namespace orlin::robustness {

namespace {

// 16384 × 16384 declares 268,435,456 pixels, which is 1 GiB at four bytes per pixel.
constexpr quint32 kBomb = 16384;
// 100000 × 100000 declares 10^10 pixels.
constexpr quint32 kHugeJpeg2000 = 100000;
// 2^20 + 1 = 1,048,577, the width in the "1048577x1" names.
constexpr quint32 kPastWidestSide = (1u << 20) + 1;

// Returns the first sample of that kind, or nullptr; sizeBombs dereferences the result without a
// check, so its four JPEG and JPEG 2000 kinds must be among the samples.
const SampleFile *sampleOf(const std::vector<SampleFile> &samples, const char *kind)
{
    for (const SampleFile &s : samples) {
        if (s.kind == QLatin1String(kind))
            return &s;
    }
    return nullptr;
}

// Stores the low 16 bits of v big-endian at byte at; the caller keeps at + 1 inside the array.
void putBigEndian16(QByteArray &bytes, qsizetype at, quint32 v)
{
    qToBigEndian(quint16(v), bytes.data() + at);
}

void putBigEndian32(QByteArray &bytes, qsizetype at, quint32 v)
{
    qToBigEndian(v, bytes.data() + at);
}

// The frame header (SOFn) of a JPEG made to declare width x height.
QByteArray jpegDeclaring(QByteArray jpeg, quint32 width, quint32 height)
{
    // Starts at 2 to step over the start-of-image marker; each segment is FF, a marker byte and a
    // big-endian length that counts itself, so the next segment starts at at + 2 + length.
    qsizetype at = 2;
    // at + 9 < size ensures the bytes up to at + 8 exist before width and height are written
    // there.
    while (at + 9 < jpeg.size() && uchar(jpeg[at]) == 0xFF) {
        const int marker = uchar(jpeg[at + 1]);
        // C0 to CF are the frame headers except C4 (Huffman tables), C8 (reserved) and CC
        // (arithmetic conditioning).
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            // In a frame header, the length is at +2, the precision at +4, the height at +5 and
            // the width at +7.
            putBigEndian16(jpeg, at + 5, height);
            putBigEndian16(jpeg, at + 7, width);
            return jpeg;
        }
        at += 2 + qFromBigEndian<quint16>(jpeg.constData() + at + 2);
    }
    // Returns an empty array when no frame header appears before a byte that is not FF or before
    // the end.
    return {};
}

// The image and tile sizes of a JPEG 2000 codestream (SIZ), and the JP2
// image header box when there is one, made to declare width x height in
// tiles of tileSide (0: one tile).
QByteArray jpeg2000Declaring(QByteArray bytes, quint32 width, quint32 height, quint32 tileSide = 0)
{
    // The codestream's start marker FF4F followed at once by the SIZ marker FF51; fields is the
    // position of FF51, and Xsiz comes after the marker, Lsiz and Rsiz, at +6.
    const qsizetype siz = bytes.indexOf(QByteArray("\xFF\x4F\xFF\x51", 4));
    if (siz < 0)
        return {};
    const qsizetype fields = siz + 2;
    putBigEndian32(bytes, fields + 6, width);    // Xsiz
    putBigEndian32(bytes, fields + 10, height);  // Ysiz
    // A tileSide of 0 makes one tile the size of the whole image; 16384 / 64 gives 256 tiles per
    // side, the 65536 tiles in one bomb's name.
    putBigEndian32(bytes, fields + 22, tileSide ? tileSide : width);   // XTsiz
    putBigEndian32(bytes, fields + 26, tileSide ? tileSide : height);  // YTsiz
    const qsizetype ihdr = bytes.indexOf("ihdr");
    // In the JP2 image header box, height then width follow the "ihdr" type; requiring the match
    // to come before SIZ keeps a chance "ihdr" inside the codestream from being written over.
    if (ihdr >= 0 && ihdr < siz) {
        putBigEndian32(bytes, ihdr + 4, height);
        putBigEndian32(bytes, ihdr + 8, width);
    }
    return bytes;
}

QByteArray png(quint32 width, quint32 height, bool interlaced)
{
    // One IDAT holding 100 zero bytes stored in a zlib stream, far less data than the declared
    // rows need.
    return pngHead(width, height, 8, 2, interlaced) + pngChunk("IDAT", zlibStored(QByteArray(100, '\0'))) +
           pngChunk("IEND", {});
}

QByteArray bmp(qint64 width, qint64 height, int bits, int compression, const QByteArray &pixels)
{
    std::vector<QRgb> palette;
    // Only pictures of 8 bits or fewer get a palette, of two entries: black and white.
    if (bits <= 8)
        palette = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    return bmpFile({40, width, height, bits, compression, palette, pixels});
}

// Standard TIFF tag numbers used in the hand-built directories below.
enum TiffTag : quint16 {
    Width = 256,
    Height = 257,
    Bits = 258,
    Compression = 259,
    Photometric = 262,
    StripOffsets = 273,
    Samples = 277,
    RowsPerStrip = 278,
    StripCounts = 279,
    TileWidth = 322,
    TileLength = 323,
    TileOffsets = 324,
    TileCounts = 325,
};

// One 8-bit grey strip of four bytes, all rows in it.
QByteArray tiffStrip(quint32 width, quint32 height, quint16 compression)
{
    // Nine directory entries, with the strip offset pointing past them at the tail; one strip of
    // byte count 4 holds every declared row, with compression 1 or 5 chosen by the caller.
    return tiffFile({{Width, TiffLong, 1, width},
                     {Height, TiffLong, 1, height},
                     {Bits, TiffShort, 1, 8},
                     {Compression, TiffShort, 1, compression},
                     {Photometric, TiffShort, 1, 1},
                     {StripOffsets, TiffLong, 1, tiffTailOffset(9)},
                     {Samples, TiffShort, 1, 1},
                     {RowsPerStrip, TiffLong, 1, height},
                     {StripCounts, TiffLong, 1, 4}},
                    QByteArray("\x80\x00\x01\x02", 4));
}

// 256 x 256 grey tiles, every one of them the same four bytes.
QByteArray tiffTiles(quint32 side)
{
    constexpr quint32 kTile = 256;
    // ceil(side / 256) squared; a side of 16384 gives 64 × 64 = 4096 tiles.
    const quint32 tiles = ((side + kTile - 1) / kTile) * ((side + kTile - 1) / kTile);
    // The tail holds the offsets array, then the counts array, then four data bytes; every offset
    // points at those same bytes and every count is 4, so 4096 tiles take 32,772 tail bytes.
    const quint32 offsets = tiffTailOffset(10);
    const quint32 counts = offsets + 4 * tiles;
    const quint32 data = counts + 4 * tiles;
    QByteArray tail;
    for (quint32 i = 0; i < tiles; ++i)
        test::put32(tail, data);
    for (quint32 i = 0; i < tiles; ++i)
        test::put32(tail, 4);
    tail.append("\x10\x20\x30\x40", 4);
    return tiffFile({{Width, TiffLong, 1, side},
                     {Height, TiffLong, 1, side},
                     {Bits, TiffShort, 1, 8},
                     {Compression, TiffShort, 1, 1},
                     {Photometric, TiffShort, 1, 1},
                     {Samples, TiffShort, 1, 1},
                     {TileWidth, TiffLong, 1, kTile},
                     {TileLength, TiffLong, 1, kTile},
                     {TileOffsets, TiffLong, tiles, offsets},
                     {TileCounts, TiffLong, tiles, counts}},
                    tail);
}

QByteArray pcx(int side)
{
    // A three-plane header, side × side, with PcxFields defaults for everything else.
    PcxFields fields;
    fields.planes = 3;
    fields.width = side;
    fields.height = side;
    return pcxFile(fields);
}

// By default a bomb must not read whole without an error being reported; only the RLE8 bomb below
// is Allowed.
DamagedFile bomb(const QString &name, const char *kind, const QByteArray &bytes,
                 WholeReading whole = WholeReading::Wrong)
{
    return {name, QString::fromLatin1(kind), Damage::SizeBomb, bytes, whole};
}

}  // namespace

std::vector<DamagedFile> sizeBombs(const std::vector<SampleFile> &samples)
{
    const QByteArray baseline = sampleOf(samples, "jpeg-baseline")->bytes;
    const QByteArray progressive = sampleOf(samples, "jpeg-progressive")->bytes;
    const QByteArray j2k = sampleOf(samples, "j2k")->bytes;
    const QByteArray jp2 = sampleOf(samples, "jp2")->bytes;
    // Two rows of 16 pixels, then end of bitmap: legal, the rest is left
    // blank, so it may come out whole.
    const QByteArray rle8Codes = QByteArray("\x10\x01\x00\x00\x10\x00\x00\x01", 8);
    const QString big = QStringLiteral("16384x16384");
    const QString wide = QStringLiteral("1048577x1");

    // Twenty files, each named after the kind it imitates and the size it declares.
    return {
        bomb("jpeg-baseline.bomb-" + big + ".jpg", "jpeg-baseline", jpegDeclaring(baseline, kBomb, kBomb)),
        bomb("jpeg-progressive.bomb-" + big + ".jpg", "jpeg-progressive", jpegDeclaring(progressive, kBomb, kBomb)),
        bomb("png-plain.bomb-" + big + ".png", "png-plain", png(kBomb, kBomb, false)),
        bomb("png-interlaced.bomb-" + big + ".png", "png-interlaced", png(kBomb, kBomb, true)),
        bomb("png-plain.bomb-" + wide + ".png", "png-plain", png(kPastWidestSide, 1, false)),
        bomb("gif.bomb-" + big + ".gif", "gif", gifFile({int(kBomb), int(kBomb), {qRgb(0, 0, 0), qRgb(255, 255, 255)},
                                                          QByteArray(10, '\1')})),
        bomb("tiff-strips.bomb-" + big + ".tif", "tiff-strips", tiffStrip(kBomb, kBomb, 1)),
        bomb("tiff-lzw.bomb-" + big + ".tif", "tiff-lzw", tiffStrip(kBomb, kBomb, 5)),
        bomb("tiff-tiles.bomb-" + big + ".tif", "tiff-tiles", tiffTiles(kBomb)),
        bomb("tiff-strips.bomb-" + wide + ".tif", "tiff-strips", tiffStrip(kPastWidestSide, 1, 1)),
        bomb("bmp-24.bomb-" + big + ".bmp", "bmp-24", bmp(kBomb, kBomb, 24, BmpRgb, QByteArray(12, '\x7f'))),
        bomb("bmp-rle8.bomb-" + big + ".bmp", "bmp-rle8", bmp(kBomb, kBomb, 8, BmpRle8, rle8Codes),
             WholeReading::Allowed),
        bomb("bmp-24.bomb-" + wide + ".bmp", "bmp-24", bmp(kPastWidestSide, 1, 24, BmpRgb, QByteArray(12, '\x7f'))),
        bomb("pcx-24.bomb-" + big + ".pcx", "pcx-24", pcx(int(kBomb))),
        bomb("dcx.bomb-" + big + ".dcx", "dcx", dcxFile(pcx(int(kBomb)))),
        bomb("j2k.bomb-" + big + ".j2k", "j2k", jpeg2000Declaring(j2k, kBomb, kBomb)),
        bomb("j2k.bomb-" + big + "-in-65536-tiles.j2k", "j2k", jpeg2000Declaring(j2k, kBomb, kBomb, 64)),
        bomb("j2k.bomb-100000x100000.j2k", "j2k", jpeg2000Declaring(j2k, kHugeJpeg2000, kHugeJpeg2000)),
        bomb("jp2.bomb-100000x100000.jp2", "jp2", jpeg2000Declaring(jp2, kHugeJpeg2000, kHugeJpeg2000)),
        bomb("j2k.bomb-" + wide + ".j2k", "j2k", jpeg2000Declaring(j2k, kPastWidestSide, 1)),
    };
}

}  // namespace orlin::robustness
