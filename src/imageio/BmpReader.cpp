#include "PixelConversions.h"
#include "ReaderSupport.h"
#include "Readers.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>

// Windows and OS/2 bitmaps: files with the 14-byte "BM" header and bare DIBs
// that start with the info header. Palette images (1, 2, 4, 8 bits, also RLE4
// and RLE8), 24-bit BGR (also OS/2 RLE24), and 16/32-bit pixels read through
// bit masks. The whole file is read into memory; every offset and size taken
// from it is checked against the buffer before use.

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
constexpr qint64 kCoreHeaderSize = 12;      // OS/2 1.x, BITMAPCOREHEADER
constexpr qint64 kInfoHeaderSize = 40;      // BITMAPINFOHEADER
constexpr qint64 kLargestHeaderRead = 124;  // BITMAPV5HEADER; larger headers are read this far

enum class PixelEncoding { Indexed, Bgr24, BitFields, Rle4, Rle8, Rle24 };

enum class HeaderKind { Os2Core, Os2V2, Windows };

struct BmpLayout {
    HeaderKind kind = HeaderKind::Windows;
    qint64 width = 0;
    qint64 height = 0;  // always positive; topDown gives the row order
    bool topDown = false;
    int bitCount = 0;
    PixelEncoding encoding = PixelEncoding::Indexed;
    std::array<quint32, 4> masks{};  // red, green, blue, alpha
    std::array<QRgb, 256> palette{};
    qint64 bitsOffset = 0;
};

quint16 u16At(const uchar *p) { return qFromLittleEndian<quint16>(p); }
quint32 u32At(const uchar *p) { return qFromLittleEndian<quint32>(p); }
qint32 s32At(const uchar *p) { return qFromLittleEndian<qint32>(p); }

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

// Reads the headers, masks and palette and finds the pixel data. On failure
// returns the reason; layout.width/height are set as soon as they are known.
QString parseLayout(const QByteArray &file, BmpLayout &layout)
{
    const auto *bytes = reinterpret_cast<const uchar *>(file.constData());
    const qint64 size = file.size();
    if (size == 0)
        return QStringLiteral("empty file");

    const bool hasFileHeader = size >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
    const qint64 infoStart = hasFileHeader ? kFileHeaderSize : 0;
    if (size < infoStart + 4)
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
    if (size < infoStart + qint64(headerSize))
        return QStringLiteral("truncated header");

    // Fields a shortened OS/2 2.x header leaves out read as zero.
    std::array<uchar, kLargestHeaderRead> h{};
    std::memcpy(h.data(), bytes + infoStart, std::min<qint64>(headerSize, kLargestHeaderRead));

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
        if (size < paletteStart + 4 * maskCount)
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
        layout.palette.fill(qRgb(0, 0, 0));
        for (qint64 i = 0; i < entries; ++i) {
            const uchar *e = bytes + paletteStart + i * paletteEntrySize;
            layout.palette[i] = fromBgr(e);
        }
    }
    if (layout.bitsOffset >= size)
        return QStringLiteral("no pixel data");
    return {};
}

// Scales one bit-field channel to 8 bits. Channels wider than 8 bits keep
// their top 8; narrower ones are stretched so that all ones become 255.
class ChannelReader {
public:
    explicit ChannelReader(quint32 mask)
        : mask_(mask),
          shift_(mask ? std::countr_zero(mask) : 0),
          width_(mask ? std::bit_width(mask >> shift_) : 0)
    {
        if (width_ > 0 && width_ <= 8) {
            const quint32 max = (1u << width_) - 1;
            for (quint32 v = 0; v <= max; ++v)
                scale_[v] = uchar((v * 255 + max / 2) / max);
        }
    }

    bool present() const { return mask_ != 0; }

    int operator()(quint32 pixel) const
    {
        const quint32 v = (pixel & mask_) >> shift_;
        if (width_ > 8)
            return int(v >> (width_ - 8));
        return scale_[v];
    }

private:
    quint32 mask_;
    int shift_;
    int width_;
    std::array<uchar, 256> scale_{};
};

class RowDecoder {
public:
    explicit RowDecoder(const BmpLayout &layout)
        : layout_(layout),
          red_(layout.masks[0]),
          green_(layout.masks[1]),
          blue_(layout.masks[2]),
          alpha_(layout.masks[3])
    {}

    bool hasAlpha() const { return alpha_.present(); }
    const AlphaSeen &alphaSeen() const { return seen_; }

    void decode(const uchar *src, QRgb *dst, int width)
    {
        switch (layout_.encoding) {
        case PixelEncoding::Indexed: decodeIndexed(src, dst, width); break;
        case PixelEncoding::Bgr24:
            for (int x = 0; x < width; ++x, src += 3)
                dst[x] = fromBgr(src);
            break;
        case PixelEncoding::BitFields: decodeBitFields(src, dst, width); break;
        case PixelEncoding::Rle4:
        case PixelEncoding::Rle8:
        case PixelEncoding::Rle24: break;
        }
    }

private:
    void decodeIndexed(const uchar *src, QRgb *dst, int width) const
    {
        const int bits = layout_.bitCount;
        if (bits == 8) {
            for (int x = 0; x < width; ++x)
                dst[x] = layout_.palette[src[x]];
            return;
        }
        const int perByte = 8 / bits;
        const int indexMask = (1 << bits) - 1;
        for (int x = 0; x < width; ++x) {
            const int shift = 8 - bits * (x % perByte + 1);
            dst[x] = layout_.palette[(src[x / perByte] >> shift) & indexMask];
        }
    }

    void decodeBitFields(const uchar *src, QRgb *dst, int width)
    {
        const bool wide = layout_.bitCount == 32;
        for (int x = 0; x < width; ++x) {
            const quint32 pixel = wide ? u32At(src + 4 * x) : u16At(src + 2 * x);
            if (alpha_.present()) {
                const int a = alpha_(pixel);
                seen_.note(a);
                dst[x] = qRgba(red_(pixel), green_(pixel), blue_(pixel), a);
            } else {
                dst[x] = qRgb(red_(pixel), green_(pixel), blue_(pixel));
            }
        }
    }

    const BmpLayout &layout_;
    ChannelReader red_;
    ChannelReader green_;
    ChannelReader blue_;
    ChannelReader alpha_;
    AlphaSeen seen_;
};

// Maps the n-th row stored in the file to its image row.
int imageRow(const BmpLayout &layout, qint64 storedRow)
{
    return int(layout.topDown ? storedRow : layout.height - 1 - storedRow);
}

LoadResult decodeUncompressed(const QByteArray &file, const BmpLayout &layout, const LoadOptions &options)
{
    const auto *bytes = reinterpret_cast<const uchar *>(file.constData());
    const qint64 size = file.size();
    const QSize fullSize(int(layout.width), int(layout.height));
    const qint64 rowBits = layout.width * layout.bitCount;
    const qint64 rowBytes = (rowBits + 7) / 8;
    const qint64 stride = (rowBits + 31) / 32 * 4;  // rows are padded to 4 bytes

    // Nothing to show without one whole row: refuse before allocating.
    if (layout.bitsOffset + rowBytes > size)
        return failed(QStringLiteral("no pixel data"), fullSize);

    RowDecoder decoder(layout);
    const auto format = decoder.hasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    QImage image = allocateImage(fullSize.width(), fullSize.height(), format, options.background);
    if (image.isNull())
        return failed(QStringLiteral("image too large"), fullSize);

    ProgressReporter progress(options.progress);
    qint64 row = 0;
    for (; row < layout.height; ++row) {
        if (options.cancelled())
            return cancelledLoad(fullSize);
        const qint64 start = layout.bitsOffset + row * stride;
        if (start + rowBytes > size)
            break;
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(imageRow(layout, row)));
        decoder.decode(bytes + start, line, fullSize.width());
        progress.report(row + 1, layout.height);
    }
    settleAlpha(image, decoder.alphaSeen());
    if (row < layout.height)
        return partial(std::move(image), fullSize, QStringLiteral("file ends before the last row"));
    progress.finish();
    return ok(std::move(image), fullSize);
}

// RLE4, RLE8 and OS/2 RLE24. Runs are clipped at the right edge; pixels the
// stream skips (delta, early end of line or bitmap) keep the background.
class RleDecoder {
public:
    RleDecoder(const QByteArray &file, const BmpLayout &layout, QImage &image, const LoadOptions &options,
               ProgressReporter &progress)
        : bytes_(reinterpret_cast<const uchar *>(file.constData())),
          size_(file.size()),
          pos_(layout.bitsOffset),
          layout_(layout),
          image_(image),
          options_(options),
          progress_(progress)
    {}

    enum class Outcome { Complete, Truncated, NothingDecoded, Cancelled };

    Outcome run()
    {
        while (row_ < layout_.height) {
            // One look per opcode: a relaxed load costs less than the
            // bookkeeping to look once per row.
            if (options_.cancelled())
                return Outcome::Cancelled;
            if (!has(2))
                return endOfData();
            const uchar count = bytes_[pos_];
            const uchar code = bytes_[pos_ + 1];
            pos_ += 2;
            if (count > 0) {
                if (!encodedRun(count, code))
                    return endOfData();
                continue;
            }
            switch (code) {
            case 0:  // end of line
                nextRow(1);
                x_ = 0;
                break;
            case 1:  // end of bitmap
                return Outcome::Complete;
            case 2:  // delta: move right and up
                if (!has(2))
                    return endOfData();
                x_ += bytes_[pos_];
                nextRow(bytes_[pos_ + 1]);
                pos_ += 2;
                break;
            default:
                if (!absoluteRun(code))
                    return endOfData();
                break;
            }
        }
        return Outcome::Complete;
    }

private:
    bool has(qint64 n) const { return pos_ + n <= size_; }

    Outcome endOfData() const
    {
        // A stream that stops right after its last pixel lacks only the end marker.
        if (row_ == layout_.height - 1 && x_ >= layout_.width)
            return Outcome::Complete;
        return anyPixel_ ? Outcome::Truncated : Outcome::NothingDecoded;
    }

    void nextRow(int rows)
    {
        row_ += rows;
        progress_.report(std::min(row_, layout_.height), layout_.height);
    }

    void put(QRgb colour)
    {
        if (x_ < layout_.width && row_ < layout_.height) {
            reinterpret_cast<QRgb *>(image_.scanLine(imageRow(layout_, row_)))[x_] = colour;
            anyPixel_ = true;
        }
        ++x_;
    }

    bool encodedRun(int count, uchar code)
    {
        switch (layout_.encoding) {
        case PixelEncoding::Rle8:
            for (int i = 0; i < count; ++i)
                put(layout_.palette[code]);
            return true;
        case PixelEncoding::Rle4:
            for (int i = 0; i < count; ++i)
                put(layout_.palette[i % 2 == 0 ? code >> 4 : code & 0x0F]);
            return true;
        default: {
            // RLE24: the count is followed by one BGR triple, whose blue
            // byte was read as the code.
            if (!has(2))
                return false;
            const QRgb colour = fromBgr(bytes_ + pos_ - 1);
            pos_ += 2;
            for (int i = 0; i < count; ++i)
                put(colour);
            return true;
        }
        }
    }

    bool absoluteRun(int count)
    {
        qint64 dataBytes = count;
        if (layout_.encoding == PixelEncoding::Rle4)
            dataBytes = (count + 1) / 2;
        else if (layout_.encoding == PixelEncoding::Rle24)
            dataBytes = qint64(count) * 3;
        if (!has(dataBytes))
            return false;
        const uchar *src = bytes_ + pos_;
        for (int i = 0; i < count; ++i) {
            switch (layout_.encoding) {
            case PixelEncoding::Rle8: put(layout_.palette[src[i]]); break;
            case PixelEncoding::Rle4: put(layout_.palette[i % 2 == 0 ? src[i / 2] >> 4 : src[i / 2] & 0x0F]); break;
            default: put(fromBgr(src + 3 * i)); break;
            }
        }
        pos_ += dataBytes + (dataBytes & 1);  // absolute runs end on a 16-bit boundary
        return true;
    }

    const uchar *bytes_;
    qint64 size_;
    qint64 pos_;
    const BmpLayout &layout_;
    QImage &image_;
    const LoadOptions &options_;
    ProgressReporter &progress_;
    qint64 row_ = 0;
    qint64 x_ = 0;
    bool anyPixel_ = false;
};

LoadResult decodeRle(const QByteArray &file, const BmpLayout &layout, const LoadOptions &options)
{
    const QSize fullSize(int(layout.width), int(layout.height));
    if (layout.bitsOffset + 2 > file.size())
        return failed(QStringLiteral("no pixel data"), fullSize);
    QImage image = allocateImage(fullSize.width(), fullSize.height(), QImage::Format_RGB32, options.background);
    if (image.isNull())
        return failed(QStringLiteral("image too large"), fullSize);

    ProgressReporter progress(options.progress);
    switch (RleDecoder(file, layout, image, options, progress).run()) {
    case RleDecoder::Outcome::Complete: progress.finish(); return ok(std::move(image), fullSize);
    case RleDecoder::Outcome::Truncated:
        return partial(std::move(image), fullSize, QStringLiteral("compressed data ends early"));
    case RleDecoder::Outcome::Cancelled: return cancelledLoad(fullSize);
    case RleDecoder::Outcome::NothingDecoded: break;
    }
    return failed(QStringLiteral("no pixel data"), fullSize);
}

}  // namespace

LoadResult readBmp(const QString &path, const LoadOptions &options)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return failed(QStringLiteral("cannot open file"));
    const QByteArray file = f.readAll();

    BmpLayout layout;
    if (const QString error = parseLayout(file, layout); !error.isEmpty()) {
        QSize fullSize;
        if (layout.width > 0 && layout.height > 0 && layout.width <= INT_MAX && layout.height <= INT_MAX)
            fullSize = QSize(int(layout.width), int(layout.height));
        return failed(error, fullSize);
    }
    switch (layout.encoding) {
    case PixelEncoding::Rle4:
    case PixelEncoding::Rle8:
    case PixelEncoding::Rle24: return decodeRle(file, layout, options);
    default: return decodeUncompressed(file, layout, options);
    }
}

}  // namespace orlin::imageio::detail
