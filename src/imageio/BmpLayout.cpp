#include "BmpLayout.h"

#include "PixelConversions.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

namespace orlin::imageio::detail {

namespace {

// biCompression values. OS/2 2.x gives 3 and 4 its own meanings.
constexpr quint32 kBiRgb = 0;
constexpr quint32 kBiRle8 = 1;
constexpr quint32 kBiRle4 = 2;
constexpr quint32 kBiBitFields = 3;
constexpr quint32 kBiJpeg = 4;
constexpr quint32 kBiPng = 5;
constexpr quint32 kBiAlphaBitFields = 6;
constexpr quint32 kOs2Huffman1D = 3;
constexpr quint32 kOs2Rle24 = 4;

constexpr qint64 kFileHeaderSize = 14;
constexpr qint64 kCoreHeaderSize = 12;        // OS/2 1.x, BITMAPCOREHEADER
constexpr qint64 kInfoHeaderSize = 40;        // BITMAPINFOHEADER
constexpr qint64 kLargestHeaderRead = 124;    // BITMAPV5HEADER; larger headers are read this far
constexpr qint64 kMasksAfterHeaderSize = 16;  // up to four masks after a plain info header

bool isListedHeaderSize(quint32 size)
{
    switch (size) {
    case 12:
    case 16:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124: return true;
    default: return false;
    }
}

// Which header family a header size belongs to. OS/2 2.x headers may be cut
// anywhere between 16 and 64 bytes; the sizes Windows uses win over OS/2.
HeaderKind headerKindOf(quint32 size)
{
    if (size == kCoreHeaderSize)
        return HeaderKind::Os2Core;
    if (size == 40 || size == 52 || size == 56 || size >= 108)
        return HeaderKind::Windows;
    return HeaderKind::Os2V2;
}

std::array<quint32, 4> defaultMasks(int bitCount)
{
    if (bitCount == 16)
        return {0x7C00, 0x03E0, 0x001F, 0};
    return {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
}

// Picks the pixel encoding for a compression and bit depth; empty error on success.
QString chooseEncoding(HeaderKind kind, quint32 compression, int bits, PixelEncoding &encoding)
{
    if (kind == HeaderKind::Os2V2 && compression == kOs2Huffman1D)
        return QStringLiteral("OS/2 Huffman 1D compression is not supported");
    if (kind == HeaderKind::Os2V2 && compression == kOs2Rle24) {
        if (bits != 24)
            return QStringLiteral("RLE24 needs 24 bits per pixel");
        encoding = PixelEncoding::Rle24;
        return {};
    }
    switch (compression) {
    case kBiRgb:
        if (bits == 1 || bits == 2 || bits == 4 || bits == 8)
            encoding = PixelEncoding::Indexed;
        else if (bits == 24)
            encoding = PixelEncoding::Bgr24;
        else if (bits == 16 || bits == 32)
            encoding = PixelEncoding::BitFields;
        else
            return QStringLiteral("unsupported bit depth %1").arg(bits);
        return {};
    case kBiRle8:
        if (bits != 8)
            return QStringLiteral("RLE8 needs 8 bits per pixel");
        encoding = PixelEncoding::Rle8;
        return {};
    case kBiRle4:
        if (bits != 4)
            return QStringLiteral("RLE4 needs 4 bits per pixel");
        encoding = PixelEncoding::Rle4;
        return {};
    case kBiBitFields:
    case kBiAlphaBitFields:
        if (bits != 16 && bits != 32)
            return QStringLiteral("bit fields need 16 or 32 bits per pixel");
        encoding = PixelEncoding::BitFields;
        return {};
    case kBiJpeg: return QStringLiteral("embedded JPEG data is not supported");
    case kBiPng: return QStringLiteral("embedded PNG data is not supported");
    default: return QStringLiteral("unsupported compression %1").arg(compression);
    }
}

}  // namespace

QString parseLayout(ByteSource &source, BmpLayout &layout)
{
    const qint64 size = source.size();
    if (size == 0)
        return QStringLiteral("empty file");

    // Every header field, and the masks that may follow a plain info
    // header, lie within the first bytes: one read fetches them all.
    const QByteArray head = source.read(0, kFileHeaderSize + kLargestHeaderRead + kMasksAfterHeaderSize);
    const auto *bytes = reinterpret_cast<const uchar *>(head.constData());
    const qint64 headSize = head.size();

    const bool hasFileHeader = headSize >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
    const qint64 infoStart = hasFileHeader ? kFileHeaderSize : 0;
    if (headSize < infoStart + 4)
        return QStringLiteral("truncated header");
    const qint64 declaredBitsOffset = hasFileHeader ? u32At(bytes + 10) : 0;

    const quint32 headerSize = u32At(bytes + infoStart);
    // A bare DIB has no magic, so only the listed sizes identify one. After a
    // "BM" header, OS/2 2.x sizes in between and future larger headers pass.
    const bool knownSize = isListedHeaderSize(headerSize) || (hasFileHeader && headerSize >= 16 && headerSize <= 64) ||
                           (hasFileHeader && headerSize > kLargestHeaderRead);
    if (!knownSize)
        return hasFileHeader ? QStringLiteral("unknown info header size %1").arg(headerSize)
                             : QStringLiteral("not a BMP file");
    const qint64 headerRead = std::min<qint64>(headerSize, kLargestHeaderRead);
    if (size < infoStart + qint64(headerSize) || headSize < infoStart + headerRead)
        return QStringLiteral("truncated header");

    // Fields a shortened OS/2 2.x header leaves out read as zero.
    std::array<uchar, kLargestHeaderRead> h{};
    std::memcpy(h.data(), bytes + infoStart, size_t(headerRead));

    layout.kind = headerKindOf(headerSize);
    quint32 compression = kBiRgb;
    quint32 colorsUsed = 0;
    int paletteEntrySize = 4;
    if (layout.kind == HeaderKind::Os2Core) {
        layout.width = u16At(h.data() + 4);
        layout.height = u16At(h.data() + 6);
        layout.bitCount = u16At(h.data() + 10);
        paletteEntrySize = 3;
    } else {
        layout.width = s32At(h.data() + 4);
        const qint64 height = s32At(h.data() + 8);
        layout.topDown = height < 0;
        layout.height = height < 0 ? -height : height;
        layout.bitCount = u16At(h.data() + 14);
        compression = u32At(h.data() + 16);
        colorsUsed = u32At(h.data() + 32);
        if (headerSize >= 52)
            layout.masks = {u32At(h.data() + 40), u32At(h.data() + 44), u32At(h.data() + 48), 0};
        if (headerSize >= 56)
            layout.masks[3] = u32At(h.data() + 52);
    }
    if (layout.width <= 0 || layout.height <= 0)
        return QStringLiteral("image has no pixels");
    if (layout.width > INT_MAX || layout.height > INT_MAX)
        return QStringLiteral("image too large");

    if (QString error = chooseEncoding(layout.kind, compression, layout.bitCount, layout.encoding); !error.isEmpty())
        return error;

    // With the plain info header the masks follow it, before any palette.
    qint64 paletteStart = infoStart + headerSize;
    if (headerSize == kInfoHeaderSize && layout.kind == HeaderKind::Windows &&
        (compression == kBiBitFields || compression == kBiAlphaBitFields)) {
        const int maskCount = compression == kBiAlphaBitFields ? 4 : 3;
        if (headSize < paletteStart + 4 * maskCount)
            return QStringLiteral("truncated header");
        for (int i = 0; i < maskCount; ++i)
            layout.masks[i] = u32At(bytes + paletteStart + 4 * i);
        paletteStart += 4 * maskCount;
    }

    if (layout.encoding == PixelEncoding::BitFields) {
        const bool fromFile = compression == kBiBitFields || compression == kBiAlphaBitFields;
        if (!fromFile || (layout.masks[0] | layout.masks[1] | layout.masks[2]) == 0) {
            // Writers that store BGRA with BI_RGB under a V3+ header say so
            // with an alpha mask of the top byte; honour exactly that.
            const bool bgraAlpha = layout.bitCount == 32 && headerSize >= 56 && layout.masks[3] == 0xFF000000u;
            const quint32 alpha = (fromFile || bgraAlpha) ? layout.masks[3] : 0;
            layout.masks = defaultMasks(layout.bitCount);
            layout.masks[3] = alpha;
        }
    } else {
        layout.masks = {};
    }

    // The palette as the file stores it: all 2^bits entries unless the header
    // names fewer. Images above 8 bits may carry an optional table to skip.
    const bool indexed = layout.bitCount <= 8;
    qint64 storedEntries = colorsUsed;
    if (indexed && colorsUsed == 0)
        storedEntries = qint64(1) << layout.bitCount;
    if (layout.kind == HeaderKind::Os2Core)
        storedEntries = indexed ? qint64(1) << layout.bitCount : 0;
    const qint64 paletteEnd = paletteStart + storedEntries * paletteEntrySize;

    // Trust the file header's pixel offset unless it points into the headers
    // or past the end; bare DIBs have their pixels right after the palette.
    const bool offsetUsable = declaredBitsOffset >= paletteStart && declaredBitsOffset < size;
    layout.bitsOffset = hasFileHeader && offsetUsable ? declaredBitsOffset : paletteEnd;

    if (indexed) {
        // Entries the file does not hold read as black, like any index past the table.
        const qint64 paletteRoom = std::min(layout.bitsOffset, size) - paletteStart;
        const qint64 entries = std::clamp<qint64>(std::min(storedEntries, paletteRoom / paletteEntrySize), 0, 256);
        const QByteArray table = source.read(paletteStart, entries * paletteEntrySize);
        const auto *e = reinterpret_cast<const uchar *>(table.constData());
        layout.palette.fill(qRgb(0, 0, 0));
        for (qint64 i = 0; i < table.size() / paletteEntrySize; ++i)
            layout.palette[size_t(i)] = fromBgr(e + i * paletteEntrySize);
    }
    if (layout.bitsOffset >= size)
        return QStringLiteral("no pixel data");
    return {};
}

}  // namespace orlin::imageio::detail
