#include "BmpDecoding.h"

#include "PixelConversions.h"
#include "ReaderSupport.h"

#include <array>
#include <bit>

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

}  // namespace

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

}  // namespace orlin::imageio::detail
