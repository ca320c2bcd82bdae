#include "PixelConversions.h"
#include "ReaderSupport.h"
#include "Readers.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <vector>

// ZSoft PCX and its multi-page container DCX. Both decode through
// decodePcx(), which reads one PCX image from a byte range: the whole file
// for PCX, one page for DCX. Files are read whole into memory.

namespace orlin::imageio::detail {

namespace {

constexpr qint64 kPcxHeaderSize = 128;
constexpr uchar kPcxManufacturer = 0x0A;
constexpr uchar kPaletteMarker = 0x0C;  // precedes the 256-colour palette at the end
constexpr qint64 kTrailingPaletteSize = 1 + 256 * 3;
constexpr quint32 kDcxMagic = 987654321;
constexpr int kPcxVersionNoPalette = 3;  // version 3 files carry no header palette

// The standard EGA colours, for 16-colour files that carry no palette.
constexpr std::array<QRgb, 16> kEgaPalette = {
    0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA,
    0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF, 0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF,
};

struct ByteRange {
    const uchar *data = nullptr;
    qint64 size = 0;
};

struct PcxHeader {
    int version = 0;
    int encoding = 0;
    int bitsPerPixel = 0;
    int planes = 0;
    int bytesPerLine = 0;
    int width = 0;
    int height = 0;
    std::array<QRgb, 16> palette{};
};

// The combinations this reader decodes: bits per pixel x planes.
bool isSupportedLayout(int bits, int planes)
{
    if (bits == 1)
        return planes >= 1 && planes <= 4;
    if (bits == 2 || bits == 4)
        return planes == 1;
    if (bits == 8)
        return planes == 1 || planes == 3 || planes == 4;
    return false;
}

QString parseHeader(ByteRange in, PcxHeader &header)
{
    if (in.size == 0)
        return QStringLiteral("empty file");
    if (in.size < kPcxHeaderSize)
        return QStringLiteral("truncated header");
    const uchar *h = in.data;
    if (h[0] != kPcxManufacturer)
        return QStringLiteral("not a PCX file");
    header.version = h[1];
    header.encoding = h[2];
    header.bitsPerPixel = h[3];
    const int xMin = qFromLittleEndian<quint16>(h + 4);
    const int yMin = qFromLittleEndian<quint16>(h + 6);
    const int xMax = qFromLittleEndian<quint16>(h + 8);
    const int yMax = qFromLittleEndian<quint16>(h + 10);
    header.planes = h[65];
    header.bytesPerLine = qFromLittleEndian<quint16>(h + 66);
    header.width = xMax - xMin + 1;
    header.height = yMax - yMin + 1;
    for (int i = 0; i < 16; ++i)
        header.palette[i] = qRgb(h[16 + 3 * i], h[17 + 3 * i], h[18 + 3 * i]);
    if (header.version == kPcxVersionNoPalette)
        header.palette = kEgaPalette;

    if (header.encoding != 0 && header.encoding != 1)
        return QStringLiteral("unknown encoding %1").arg(header.encoding);
    if (header.width <= 0 || header.height <= 0)
        return QStringLiteral("image has no pixels");
    if (!isSupportedLayout(header.bitsPerPixel, header.planes))
        return QStringLiteral("unsupported layout: %1 bits x %2 planes").arg(header.bitsPerPixel).arg(header.planes);
    if (qint64(header.bytesPerLine) * 8 < qint64(header.width) * header.bitsPerPixel)
        return QStringLiteral("bytes per line too small for the width");
    return {};
}

// Reads scan lines from the RLE (or raw) stream. A run may carry on past
// the end of a plane, and past the end of a line too: what is left of it
// starts the next line.
class PcxLineReader {
public:
    PcxLineReader(ByteRange data, bool rle) : pos_(data.data), end_(data.data + data.size), rle_(rle) {}

    // Fills line with n bytes; false when the data ends first.
    bool readLine(uchar *line, qint64 n)
    {
        qint64 filled = 0;
        while (filled < n) {
            if (runLeft_ > 0) {
                const qint64 take = std::min<qint64>(runLeft_, n - filled);
                std::fill_n(line + filled, take, runValue_);
                filled += take;
                runLeft_ -= int(take);
                continue;
            }
            if (pos_ == end_)
                return false;
            const uchar b = *pos_++;
            if (!rle_ || (b & 0xC0) != 0xC0) {
                line[filled++] = b;
                continue;
            }
            if (pos_ == end_)
                return false;
            runLeft_ = b & 0x3F;
            runValue_ = *pos_++;
        }
        return true;
    }

private:
    const uchar *pos_;
    const uchar *end_;
    bool rle_;
    int runLeft_ = 0;
    uchar runValue_ = 0;
};

class PcxRowConverter {
public:
    PcxRowConverter(const PcxHeader &header, const std::array<QRgb, 256> &palette) : header_(header), palette_(palette)
    {}

    const AlphaSeen &alphaSeen() const { return seen_; }

    void convert(const uchar *line, QRgb *dst)
    {
        const int width = header_.width;
        const int bpl = header_.bytesPerLine;
        const int bits = header_.bitsPerPixel;
        if (bits == 8 && header_.planes >= 3) {
            const uchar *r = line;
            const uchar *g = line + bpl;
            const uchar *b = line + 2 * bpl;
            if (header_.planes == 4) {
                const uchar *a = line + 3 * bpl;
                for (int x = 0; x < width; ++x) {
                    seen_.note(a[x]);
                    dst[x] = qRgba(r[x], g[x], b[x], a[x]);
                }
            } else {
                for (int x = 0; x < width; ++x)
                    dst[x] = qRgb(r[x], g[x], b[x]);
            }
            return;
        }
        if (bits == 1 && header_.planes > 1) {
            // One bit of the colour index in each plane, plane 0 the lowest.
            for (int x = 0; x < width; ++x) {
                const int byte = x / 8;
                const int shift = 7 - x % 8;
                int index = 0;
                for (int p = 0; p < header_.planes; ++p)
                    index |= ((line[p * bpl + byte] >> shift) & 1) << p;
                dst[x] = palette_[index];
            }
            return;
        }
        // One plane of packed indices, most significant bits first.
        const int perByte = 8 / bits;
        const int indexMask = (1 << bits) - 1;
        for (int x = 0; x < width; ++x) {
            const int shift = 8 - bits * (x % perByte + 1);
            dst[x] = palette_[(line[x / perByte] >> shift) & indexMask];
        }
    }

private:
    const PcxHeader &header_;
    const std::array<QRgb, 256> &palette_;
    AlphaSeen seen_;
};

// The colours a single-plane or planar index selects.
std::array<QRgb, 256> choosePalette(const PcxHeader &header, ByteRange in, bool &trailingPalette)
{
    std::array<QRgb, 256> palette;
    palette.fill(qRgb(0, 0, 0));
    trailingPalette = false;
    if (header.bitsPerPixel == 1 && header.planes == 1) {
        palette[1] = qRgb(255, 255, 255);
    } else if (header.bitsPerPixel == 8 && header.planes == 1) {
        const qint64 markerAt = in.size - kTrailingPaletteSize;
        trailingPalette = markerAt >= kPcxHeaderSize && in.data[markerAt] == kPaletteMarker;
        for (int i = 0; i < 256; ++i) {
            if (trailingPalette) {
                const uchar *e = in.data + markerAt + 1 + 3 * i;
                palette[i] = qRgb(e[0], e[1], e[2]);
            } else {
                palette[i] = qRgb(i, i, i);  // no palette: show the indices as grey levels
            }
        }
    } else {
        std::copy(header.palette.begin(), header.palette.end(), palette.begin());
    }
    return palette;
}

// Decodes the PCX image held in a byte range.
LoadResult decodePcx(ByteRange in, const LoadOptions &options)
{
    PcxHeader header;
    if (const QString error = parseHeader(in, header); !error.isEmpty()) {
        const bool sized = header.width > 0 && header.height > 0;
        return failed(error, sized ? QSize(header.width, header.height) : QSize());
    }
    const QSize fullSize(header.width, header.height);

    bool trailingPalette = false;
    const std::array<QRgb, 256> palette = choosePalette(header, in, trailingPalette);
    ByteRange pixels{in.data + kPcxHeaderSize, in.size - kPcxHeaderSize};
    if (trailingPalette)
        pixels.size -= kTrailingPaletteSize;

    const qint64 lineBytes = qint64(header.bytesPerLine) * header.planes;
    std::vector<uchar> line(size_t(lineBytes), 0);
    PcxLineReader reader(pixels, header.encoding == 1);
    // Decode the first line before allocating, so that a header claiming a
    // huge image over no data costs nothing.
    if (!reader.readLine(line.data(), lineBytes))
        return failed(QStringLiteral("no pixel data"), fullSize);

    const bool hasAlpha = header.bitsPerPixel == 8 && header.planes == 4;
    QImage image = allocateImage(header.width, header.height, hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32,
                                 options.background);
    if (image.isNull())
        return failed(QStringLiteral("image too large"), fullSize);

    PcxRowConverter converter(header, palette);
    ProgressReporter progress(options.progress);
    int y = 0;
    for (;;) {
        if (options.cancelled())
            return cancelledLoad(fullSize);
        converter.convert(line.data(), reinterpret_cast<QRgb *>(image.scanLine(y)));
        ++y;
        progress.report(y, header.height);
        if (y == header.height || !reader.readLine(line.data(), lineBytes))
            break;
    }

    // An alpha plane that is all 0 or all 255 carries no transparency.
    settleAlpha(image, converter.alphaSeen());
    if (y < header.height)
        return partial(std::move(image), fullSize, QStringLiteral("file ends before the last line"));
    progress.finish();
    return ok(std::move(image), fullSize);
}

bool readWholeFile(const QString &path, QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    bytes = f.readAll();
    return true;
}

ByteRange rangeOf(const QByteArray &bytes)
{
    return {reinterpret_cast<const uchar *>(bytes.constData()), bytes.size()};
}

}  // namespace

LoadResult readPcx(const QString &path, const LoadOptions &options)
{
    QByteArray file;
    if (!readWholeFile(path, file))
        return failed(QStringLiteral("cannot open file"));
    return decodePcx(rangeOf(file), options);
}

LoadResult readDcx(const QString &path, const LoadOptions &options)
{
    QByteArray file;
    if (!readWholeFile(path, file))
        return failed(QStringLiteral("cannot open file"));
    const ByteRange all = rangeOf(file);
    if (all.size == 0)
        return failed(QStringLiteral("empty file"));
    if (all.size < 8)
        return failed(QStringLiteral("truncated header"));
    if (qFromLittleEndian<quint32>(all.data) != kDcxMagic)
        return failed(QStringLiteral("not a DCX file"));

    const qint64 first = qFromLittleEndian<quint32>(all.data + 4);
    if (first == 0)
        return failed(QStringLiteral("no pages"));
    if (first < 8 || first >= all.size)
        return failed(QStringLiteral("first page offset out of range"));

    // The first page runs up to the second when that follows it, else to the
    // end of the file; the 256-colour palette sits at the end of its page.
    qint64 end = all.size;
    if (all.size >= 12) {
        const qint64 second = qFromLittleEndian<quint32>(all.data + 8);
        if (second > first && second < all.size)
            end = second;
    }
    return decodePcx({all.data + first, end - first}, options);
}

}  // namespace orlin::imageio::detail
