#include "BmpDecoding.h"

#include "PixelConversions.h"
#include "ReaderSupport.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

namespace orlin::imageio::detail {

namespace {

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

    bool hasAlphaMask() const { return alpha_.present(); }

    // Whether the alpha values of the rows noted so far make real
    // transparency: an alpha channel that is all 0 (BGRX written as BGRA)
    // or all 255 carries none, and is then decoded as opaque.
    bool alphaIsReal() const { return seen_.anyNonZero && seen_.anyBelowOpaque; }
    void noteAlpha(const uchar *src, int width)
    {
        const bool wide = layout_.bitCount == 32;
        for (int x = 0; x < width && !alphaIsReal(); ++x)
            seen_.note(alpha_(wide ? u32At(src + 4 * x) : u16At(src + 2 * x)));
    }
    void setKeepAlpha(bool keep) { keepAlpha_ = keep && alpha_.present(); }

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
            if (keepAlpha_) {
                dst[x] = qRgba(red_(pixel), green_(pixel), blue_(pixel), alpha_(pixel));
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
    bool keepAlpha_ = false;
};

// The stored rows of the pixel data, read a chunk of rows at a time so that
// only the rows the image needs are fetched, whatever lies after them.
class StoredRows {
public:
    static constexpr qint64 kChunkSize = qint64(64) << 10;

    StoredRows(ByteSource &source, const BmpLayout &layout)
        : source_(source),
          layout_(layout),
          rowBytes_((layout.width * layout.bitCount + 7) / 8),
          stride_((layout.width * layout.bitCount + 31) / 32 * 4),  // rows are padded to 4 bytes
          rowsPerChunk_(std::max<qint64>(1, kChunkSize / stride_))
    {}

    // Whether the source holds the first row whole.
    bool hasFirstRow() const { return layout_.bitsOffset + rowBytes_ <= source_.size(); }

    // Calls fn(storedRow, bytes) for each row the source holds whole, in
    // stored order, until fn returns false. Returns how many rows fn took.
    template <typename Fn> qint64 forEach(Fn &&fn)
    {
        if (chunk_.empty()) {
            // One chunk of rows, or one row when a row is larger; never more
            // than the source holds after the offset.
            const qint64 available = std::max<qint64>(source_.size() - layout_.bitsOffset, 0);
            chunk_.resize(size_t(std::min(rowsPerChunk_ * stride_, available)));
        }
        qint64 row = 0;
        while (row < layout_.height) {
            const qint64 count = std::min(rowsPerChunk_, layout_.height - row);
            const qint64 wanted = std::min<qint64>((count - 1) * stride_ + rowBytes_, qint64(chunk_.size()));
            const qint64 got = source_.readInto(layout_.bitsOffset + row * stride_, chunk_.data(), wanted);
            const qint64 whole = got >= rowBytes_ ? std::min(count, (got - rowBytes_) / stride_ + 1) : 0;
            for (qint64 i = 0; i < whole; ++i, ++row) {
                if (!fn(row, chunk_.data() + i * stride_))
                    return row;
            }
            if (whole < count)
                break;
        }
        return row;
    }

private:
    ByteSource &source_;
    const BmpLayout &layout_;
    qint64 rowBytes_;
    qint64 stride_;
    qint64 rowsPerChunk_;
    std::vector<uchar> chunk_;
};

}  // namespace

LoadResult decodeUncompressed(ByteSource &source, const BmpLayout &layout, const LoadOptions &options, RowSink &sink)
{
    const QSize fullSize(int(layout.width), int(layout.height));
    StoredRows rows(source, layout);
    // Nothing to show without one whole row: refuse before the sink allocates.
    if (!rows.hasFirstRow())
        return failed(QStringLiteral("no pixel data"), fullSize);

    // The sink needs to know up front whether the rows carry transparency,
    // so an alpha channel is looked over first, as far as it takes to tell.
    RowDecoder decoder(layout);
    bool cancelled = false;
    if (decoder.hasAlphaMask()) {
        rows.forEach([&](qint64, const uchar *src) {
            cancelled = options.cancelled();
            decoder.noteAlpha(src, fullSize.width());
            return !cancelled && !decoder.alphaIsReal();
        });
        if (cancelled)
            return cancelledLoad(fullSize);
    }
    decoder.setKeepAlpha(decoder.alphaIsReal());
    if (!sink.start(fullSize, fullSize, decoder.alphaIsReal()))
        return failed(QStringLiteral("image too large"), fullSize);

    std::vector<QRgb> line(size_t(fullSize.width()));
    ProgressReporter progress(options.progress);
    const qint64 done = rows.forEach([&](qint64 row, const uchar *src) {
        if (options.cancelled()) {
            cancelled = true;
            return false;
        }
        decoder.decode(src, line.data(), fullSize.width());
        sink.putRow(imageRow(layout, row), line.data());
        progress.report(row + 1, layout.height);
        return true;
    });
    if (cancelled)
        return cancelledLoad(fullSize);
    if (done < layout.height)
        return rowsResult(LoadStatus::Partial, fullSize, QStringLiteral("file ends before the last row"));
    progress.finish();
    return rowsResult(LoadStatus::Ok, fullSize);
}

}  // namespace orlin::imageio::detail
