#include "BufferedByteReader.h"
#include "PixelConversions.h"
#include "ReaderSupport.h"
#include "Readers.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <vector>

// ZSoft PCX and its multi-page container DCX. Both decode through
// decodePcx(), which reads one PCX image from a byte range of the source:
// the whole file for PCX, one page for DCX. Only the header, the palette and
// the lines the image needs are read, the lines a chunk at a time, and one
// line is kept at a time.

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

// Where one PCX image lies in the source: [begin, end).
struct ByteRange {
    qint64 begin = 0;
    qint64 end = 0;
    qint64 size() const { return end - begin; }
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

QString parseHeader(ByteSource &source, ByteRange in, PcxHeader &header)
{
    if (in.size() <= 0)
        return QStringLiteral("empty file");
    QByteArray bytes;
    if (in.size() < kPcxHeaderSize || !source.readExact(in.begin, kPcxHeaderSize, bytes))
        return QStringLiteral("truncated header");
    const auto *h = reinterpret_cast<const uchar *>(bytes.constData());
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
    PcxLineReader(ByteSource &source, ByteRange data, bool rle) : in_(source, data.begin, data.end), rle_(rle) {}

    // Fills line with n bytes; false when the data ends first.
    bool readLine(uchar *line, qint64 n)
    {
        if (!rle_)
            return in_.take(line, n);
        qint64 filled = 0;
        while (filled < n) {
            if (runLeft_ > 0) {
                const qint64 take = std::min<qint64>(runLeft_, n - filled);
                std::fill_n(line + filled, take, runValue_);
                filled += take;
                runLeft_ -= int(take);
                continue;
            }
            uchar b = 0;
            if (!in_.next(b))
                return false;
            if ((b & 0xC0) != 0xC0) {
                line[filled++] = b;
                continue;
            }
            if (!in_.next(runValue_))
                return false;
            runLeft_ = b & 0x3F;
        }
        return true;
    }

    // Where the next byte would be read: past the lines read so far.
    qint64 pos() const { return in_.pos(); }

private:
    BufferedByteReader in_;
    bool rle_;
    int runLeft_ = 0;
    uchar runValue_ = 0;
};

class PcxRowConverter {
public:
    // keepAlpha: the fourth plane of an 8-bit x 4-plane image is real
    // transparency; otherwise those images decode opaque.
    PcxRowConverter(const PcxHeader &header, const std::array<QRgb, 256> &palette, bool keepAlpha)
        : header_(header),
          palette_(palette),
          keepAlpha_(keepAlpha)
    {}

    void convert(const uchar *line, QRgb *dst)
    {
        const int width = header_.width;
        const int bpl = header_.bytesPerLine;
        const int bits = header_.bitsPerPixel;
        if (bits == 8 && header_.planes >= 3) {
            const uchar *r = line;
            const uchar *g = line + bpl;
            const uchar *b = line + 2 * bpl;
            if (keepAlpha_) {
                const uchar *a = line + 3 * bpl;
                for (int x = 0; x < width; ++x)
                    dst[x] = qRgba(r[x], g[x], b[x], a[x]);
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
    bool keepAlpha_;
};

// The colours a single-plane or planar index selects. The 256-colour
// palette of an 8-bit image sits at the end of its range.
std::array<QRgb, 256> choosePalette(const PcxHeader &header, ByteSource &source, ByteRange in, bool &trailingPalette)
{
    std::array<QRgb, 256> palette;
    palette.fill(qRgb(0, 0, 0));
    trailingPalette = false;
    if (header.bitsPerPixel == 1 && header.planes == 1) {
        palette[1] = qRgb(255, 255, 255);
    } else if (header.bitsPerPixel == 8 && header.planes == 1) {
        const qint64 markerAt = in.end - kTrailingPaletteSize;
        QByteArray table;
        trailingPalette = markerAt >= in.begin + kPcxHeaderSize &&
                          source.readExact(markerAt, kTrailingPaletteSize, table) && uchar(table[0]) == kPaletteMarker;
        const auto *e = reinterpret_cast<const uchar *>(table.constData()) + 1;
        for (int i = 0; i < 256; ++i) {
            if (trailingPalette)
                palette[i] = qRgb(e[3 * i], e[3 * i + 1], e[3 * i + 2]);
            else
                palette[i] = qRgb(i, i, i);  // no palette: show the indices as grey levels
        }
    } else {
        std::copy(header.palette.begin(), header.palette.end(), palette.begin());
    }
    return palette;
}

// Whether the alpha plane of an 8-bit x 4-plane image, over the lines the
// data holds, is real transparency rather than all 0 or all 255. The sink
// must know before the first row, so the lines are read through once ahead
// of decoding, stopping as soon as the answer is certain.
bool alphaPlaneIsReal(const PcxHeader &header, ByteSource &source, ByteRange pixels, const LoadOptions &options)
{
    const qint64 lineBytes = qint64(header.bytesPerLine) * header.planes;
    std::vector<uchar> line(size_t(lineBytes), 0);
    const uchar *alpha = line.data() + 3 * header.bytesPerLine;
    PcxLineReader reader(source, pixels, header.encoding == 1);
    AlphaSeen seen;
    for (int y = 0; y < header.height && !options.cancelled(); ++y) {
        if (!reader.readLine(line.data(), lineBytes))
            break;
        for (int x = 0; x < header.width; ++x)
            seen.note(alpha[x]);
        if (seen.anyNonZero && seen.anyBelowOpaque)
            return true;
    }
    return false;
}

// Decodes the PCX image held in a byte range of the source.
LoadResult decodePcx(ByteSource &source, ByteRange in, const LoadOptions &options, RowSink &sink)
{
    PcxHeader header;
    if (const QString error = parseHeader(source, in, header); !error.isEmpty()) {
        const bool sized = header.width > 0 && header.height > 0;
        return failed(error, sized ? QSize(header.width, header.height) : QSize());
    }
    const QSize fullSize(header.width, header.height);
    // Sides are 16-bit, so only the pixel count can be too large.
    if (qint64(header.width) * header.height > kMaxImagePixels)
        return failed(QStringLiteral("image too large"), fullSize);

    bool trailingPalette = false;
    const std::array<QRgb, 256> palette = choosePalette(header, source, in, trailingPalette);
    ByteRange pixels{in.begin + kPcxHeaderSize, in.end};
    if (trailingPalette)
        pixels.end -= kTrailingPaletteSize;

    // At most 4 planes of 65535 bytes.
    const qint64 lineBytes = qint64(header.bytesPerLine) * header.planes;
    std::vector<uchar> line(size_t(lineBytes), 0);
    PcxLineReader reader(source, pixels, header.encoding == 1);
    // Decode the first line before starting the sink, so that a header
    // claiming a huge image over no data costs nothing.
    if (!reader.readLine(line.data(), lineBytes))
        return failed(QStringLiteral("no pixel data"), fullSize);

    const bool alphaPlane = header.bitsPerPixel == 8 && header.planes == 4;
    const bool hasAlpha = alphaPlane && alphaPlaneIsReal(header, source, pixels, options);
    if (options.cancelled())
        return cancelledLoad(fullSize);
    if (!sink.start(fullSize, fullSize, hasAlpha))
        return failed(QStringLiteral("image too large"), fullSize);

    PcxRowConverter converter(header, palette, hasAlpha);
    std::vector<QRgb> row(size_t(header.width));
    ProgressReporter progress(options.progress);
    int y = 0;
    for (;;) {
        if (options.cancelled())
            return cancelledLoad(fullSize);
        converter.convert(line.data(), row.data());
        sink.putRow(y, row.data());
        ++y;
        progress.report(y, header.height);
        if (y == header.height || !reader.readLine(line.data(), lineBytes))
            break;
    }

    if (y < header.height)
        return rowsResult(LoadStatus::Partial, fullSize, QStringLiteral("file ends before the last line"));
    // A 256-colour file whose palette was cut off shows its indices as grey:
    // the picture is not what the file holds, so say so.
    if (header.bitsPerPixel == 8 && header.planes == 1 && !trailingPalette) {
        const qint64 left = in.end - reader.pos();
        QByteArray marker;
        if (left > 0 && left < kTrailingPaletteSize && source.readExact(reader.pos(), 1, marker) &&
            uchar(marker[0]) == kPaletteMarker)
            return rowsResult(LoadStatus::Partial, fullSize, QStringLiteral("file ends in the palette"));
    }
    progress.finish();
    return rowsResult(LoadStatus::Ok, fullSize);
}

}  // namespace

LoadResult readPcx(ByteSource &source, const LoadOptions &options, RowSink &sink)
{
    return decodePcx(source, {0, source.size()}, options, sink);
}

LoadResult readDcx(ByteSource &source, const LoadOptions &options, RowSink &sink)
{
    const qint64 size = source.size();
    if (size == 0)
        return failed(QStringLiteral("empty file"));
    // The magic and the first two entries of the page offset table.
    const QByteArray table = source.read(0, 12);
    if (table.size() < 8)
        return failed(QStringLiteral("truncated header"));
    const auto *t = reinterpret_cast<const uchar *>(table.constData());
    if (qFromLittleEndian<quint32>(t) != kDcxMagic)
        return failed(QStringLiteral("not a DCX file"));

    const qint64 first = qFromLittleEndian<quint32>(t + 4);
    if (first == 0)
        return failed(QStringLiteral("no pages"));
    if (first < 8 || first >= size)
        return failed(QStringLiteral("first page offset out of range"));

    // The first page runs up to the second when that follows it, else to the
    // end of the file; the 256-colour palette sits at the end of its page.
    qint64 end = size;
    if (table.size() >= 12) {
        const qint64 second = qFromLittleEndian<quint32>(t + 8);
        if (second > first && second < size)
            end = second;
    }
    return decodePcx(source, {first, end}, options, sink);
}

}  // namespace orlin::imageio::detail
