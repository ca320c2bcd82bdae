// HEIF/HEIC and AVIF reader on libheif. libheif decodes a whole picture at
// once (1.15 has no scaled decode, and nothing stops a decode but the reads
// of its coded data, see HeifFile.h), with the file's rotation, mirroring
// and crop applied, into RGB planes (and alpha) at the file's own depth;
// the rows, made 8-bit ARGB here, then go to the sink, which resamples.
// Planes rather than libheif's interleaved output: converting to that costs
// one more whole copy of the picture (34 MB more at 12 MP, measured), and
// the rows are built one at a time anyway. The whole picture is what a
// decode costs, so it is reserved from the decode budget first, at the size
// the coded data declares (HeifCodedSize.h). A thumbnail item large enough
// for the cell is decoded instead of the image: a fraction of the work.

#include "EmbeddedThumbnail.h"
#include "HeifCodedSize.h"
#include "HeifFile.h"
#include "MemoryBudget.h"
#include "ReaderSupport.h"
#include "Readers.h"

#include <libheif/heif.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace orlin::imageio::detail {

namespace {

// Rows of the decode counted as progress: a decode takes many times longer
// than putting its rows, and reports nothing while it runs.
constexpr qint64 kDecodeWeightInRows = 4;

bool withinLimits(QSize size)
{
    return size.width() > 0 && size.height() > 0 && size.width() <= kMaxImageSide && size.height() <= kMaxImageSide &&
           qint64(size.width()) * size.height() <= kMaxImagePixels;
}

// The bytes libheif holds at once while decoding a picture of this many
// pixels: the colour planes (and alpha) at one or two bytes a sample, a
// second full set of them while it converts from YCbCr or turns the
// picture, and the codec's own buffers. The peaks measured on libheif 1.15
// at 12 MP, in bytes a pixel: 5.2 for 8-bit HEVC, 5.8 with alpha, 6.9 for
// 8-bit AV1, 9.4 for 10-bit HEVC; the estimate stays above each.
qint64 decodeMemory(qint64 pixels, const heif_image_handle &handle)
{
    const bool alpha = heif_image_handle_has_alpha_channel(&handle) != 0;
    const int lumaBits = heif_image_handle_get_luma_bits_per_pixel(&handle);
    const qint64 bytesPerSample = lumaBits > 0 && lumaBits <= 8 ? 1 : 2;
    const qint64 planesPerPixel = 2 * (alpha ? 4 : 3);
    const qint64 codecBytesPerPixel = 1;
    return pixels * (planesPerPixel * bytesPerSample + codecBytesPerPixel);
}

struct Item {
    HeifHandlePtr handle;
    uint32_t id = 0;
};

// The smallest thumbnail that may stand in for the image when covering
// needed; no handle when none may. With largest: the largest thumbnail of
// the image's shape, however small.
Item coveringThumbnail(const heif_image_handle &primary, QSize fullSize, QSize needed, bool largest = false)
{
    const int count = heif_image_handle_get_number_of_thumbnails(&primary);
    if (count <= 0)
        return {};
    std::vector<heif_item_id> ids(static_cast<size_t>(count));
    const int listed = heif_image_handle_get_list_of_thumbnail_IDs(&primary, ids.data(), count);
    const auto area = [](QSize size) { return qint64(size.width()) * size.height(); };
    Item best;
    for (int i = 0; i < std::min(listed, count); ++i) {
        heif_image_handle *handle = nullptr;
        const heif_error error = heif_image_handle_get_thumbnail(&primary, ids[size_t(i)], &handle);
        HeifHandlePtr thumbnail(handle);
        if (error.code != heif_error_Ok || !thumbnail)
            continue;
        const QSize size = heifImageSize(*thumbnail);
        if (!storedPictureCovers(size, fullSize, needed, largest ? 1 : 2))
            continue;
        if (!best.handle || (area(size) < area(heifImageSize(*best.handle))) != largest)
            best = {std::move(thumbnail), ids[size_t(i)]};
    }
    return best;
}

struct Decoded {
    HeifImagePtr image;
    MemoryReservation reservation;  // held while the picture is
    QSize size;
    bool alpha = false;
    bool tooLarge = false;
    QString error;
};

// Decodes one image (the primary or a thumbnail) whole, into R, G and B
// planes, and alpha when it has it, at the depth it was coded with. The
// budget is charged for the larger of the size its boxes declare and the
// size its coded data declares, which is what the codec allocates.
Decoded decodeWhole(const Item &item, ByteSource &source, const LoadOptions &options)
{
    Decoded decoded;
    const heif_image_handle &handle = *item.handle;
    const QSize declared = heifImageSize(handle);
    const std::optional<qint64> coded = heifCodedPixels(source, item.id);
    if (!coded) {
        decoded.error = QStringLiteral("the coded size cannot be read");
        return decoded;
    }
    const qint64 pixels = std::max(qint64(declared.width()) * declared.height(), *coded);
    if (!withinLimits(declared) || pixels > kMaxImagePixels) {
        decoded.tooLarge = true;
        return decoded;
    }
    decoded.reservation = reserveDecodeMemory(decodeMemory(pixels, handle), options.cancel);
    if (!decoded.reservation.granted()) {
        decoded.tooLarge = true;
        return decoded;
    }

    heif_image *image = nullptr;
    const heif_error error = heif_decode_image(&handle, &image, heif_colorspace_RGB, heif_chroma_444, nullptr);
    decoded.image.reset(image);
    if (error.code != heif_error_Ok || !image) {
        decoded.image.reset();
        decoded.error = QString::fromUtf8(error.message ? error.message : "");
        if (decoded.error.isEmpty())
            decoded.error = QStringLiteral("cannot decode HEIF");
        return decoded;
    }
    decoded.size = QSize(heif_image_get_primary_width(image), heif_image_get_primary_height(image));
    decoded.alpha = heif_image_has_channel(image, heif_channel_Alpha) != 0;
    return decoded;
}

// The rows of a decoded picture, as QRgb: planes of up to 16 bits a
// sample, each scaled to 8 bits. A picture with premultiplied alpha is
// divided out, as the sink takes straight alpha.
class RowConverter {
public:
    // False when the picture is not laid out as asked for.
    bool attach(const Decoded &decoded)
    {
        const heif_image *image = decoded.image.get();
        width_ = decoded.size.width();
        const heif_channel channels[] = {heif_channel_R, heif_channel_G, heif_channel_B, heif_channel_Alpha};
        const int count = decoded.alpha ? 4 : 3;
        for (int i = 0; i < count; ++i) {
            Plane &plane = planes_[size_t(i)];
            plane.data = heif_image_get_plane_readonly(image, channels[i], &plane.stride);
            const int storageBits = heif_image_get_bits_per_pixel(image, channels[i]);
            const int bits = heif_image_get_bits_per_pixel_range(image, channels[i]);
            plane.wide = storageBits == 16;
            plane.max = (1 << std::clamp(bits, 1, 16)) - 1;
            if (!plane.data || (storageBits != 8 && storageBits != 16) || bits < 1 || bits > storageBits ||
                heif_image_get_width(image, channels[i]) < width_ ||
                heif_image_get_height(image, channels[i]) < decoded.size.height() ||
                plane.stride < qint64(width_) * (storageBits / 8))
                return false;
        }
        alpha_ = decoded.alpha;
        premultiplied_ = alpha_ && heif_image_is_premultiplied_alpha(const_cast<heif_image *>(image));
        row_.resize(size_t(width_));
        return withinLimits(decoded.size);
    }

    const QRgb *row(int y)
    {
        if (plain8Bit()) {
            const uint8_t *r = planes_[0].data + qint64(planes_[0].stride) * y;
            const uint8_t *g = planes_[1].data + qint64(planes_[1].stride) * y;
            const uint8_t *b = planes_[2].data + qint64(planes_[2].stride) * y;
            for (int x = 0; x < width_; ++x)
                row_[size_t(x)] = qRgb(r[x], g[x], b[x]);
            return row_.data();
        }
        for (int x = 0; x < width_; ++x) {
            const int r = sample(planes_[0], x, y);
            const int g = sample(planes_[1], x, y);
            const int b = sample(planes_[2], x, y);
            const int alpha = alpha_ ? sample(planes_[3], x, y) : 0xff;
            row_[size_t(x)] = premultiplied_ ? straightened(r, g, b, alpha) : qRgba(r, g, b, alpha);
        }
        return row_.data();
    }

private:
    struct Plane {
        const uint8_t *data = nullptr;
        int stride = 0;
        bool wide = false;  // 16-bit storage, in the machine's byte order
        int max = 255;
    };

    // The common case: three 8-bit planes, no alpha.
    bool plain8Bit() const
    {
        return !alpha_ && std::all_of(planes_.begin(), planes_.begin() + 3,
                                      [](const Plane &p) { return !p.wide && p.max == 255; });
    }

    static int sample(const Plane &plane, int x, int y)
    {
        const uint8_t *line = plane.data + qint64(plane.stride) * y;
        if (!plane.wide)
            return plane.max == 255 ? line[x] : scaled(line[x], plane.max);
        uint16_t value = 0;
        std::memcpy(&value, line + 2 * qint64(x), sizeof(value));
        return scaled(value, plane.max);
    }

    static int scaled(int value, int max) { return std::min(255, (value * 255 + max / 2) / max); }

    static QRgb straightened(int r, int g, int b, int alpha)
    {
        if (alpha == 0)
            return qRgba(0, 0, 0, 0);
        const auto straight = [alpha](int c) { return std::min(255, (c * 255 + alpha / 2) / alpha); };
        return qRgba(straight(r), straight(g), straight(b), alpha);
    }

    std::array<Plane, 4> planes_;
    int width_ = 0;
    bool alpha_ = false;
    bool premultiplied_ = false;
    std::vector<QRgb> row_;
};

LoadResult putRows(const Decoded &decoded, QSize fullSize, const LoadOptions &options, RowSink &sink,
                   ProgressReporter &progress)
{
    RowConverter converter;
    if (!converter.attach(decoded))
        return failed(QStringLiteral("unexpected pixel layout"), fullSize);
    if (!sink.start(decoded.size, fullSize, decoded.alpha))
        return failed(QStringLiteral("image too large"), fullSize);
    const int height = decoded.size.height();
    const qint64 decodeUnits = kDecodeWeightInRows * height;
    for (int y = 0; y < height; ++y) {
        if (options.cancelled())
            return cancelledLoad(fullSize);
        sink.putRow(y, converter.row(y));
        progress.report(decodeUnits + y + 1, decodeUnits + height);
    }
    progress.finish();
    return rowsResult(LoadStatus::Ok, fullSize);
}

}  // namespace

LoadResult readHeif(ByteSource &source, const LoadOptions &options, RowSink &sink)
{
    ProgressReporter progress(options.progress);
    progress.report(0, 1);
    if (options.cancelled())
        return cancelledLoad();

    HeifFile file(source, options.cancel);
    const bool opened = file.open();
    if (options.cancelled() || file.readCancelled())
        return cancelledLoad();
    if (file.readFailed())
        return failed(QStringLiteral("cannot read the file"));
    if (!opened)
        return failed(file.error());
    const Item primary{file.primaryImage(), file.primaryItemId()};
    if (!primary.handle)
        return failed(file.error());
    const QSize fullSize = heifImageSize(*primary.handle);
    if (!withinLimits(fullSize))
        return failed(QStringLiteral("image too large"), fullSize);

    // A thumbnail that fails to decode, or decodes to another size than it
    // declares, leaves the choice to the image itself.
    const Item thumbnail = coveringThumbnail(*primary.handle, fullSize, sizeToCover(options, fullSize));
    if (thumbnail.handle) {
        const Decoded decoded = decodeWhole(thumbnail, file.source(), options);
        if (options.cancelled() || file.readCancelled())
            return cancelledLoad(fullSize);
        if (file.readFailed())
            return failed(QStringLiteral("cannot read the file"), fullSize);
        if (decoded.image && decoded.size == heifImageSize(*thumbnail.handle))
            return putRows(decoded, fullSize, options, sink, progress);
    }

    if (options.cancelled())
        return cancelledLoad(fullSize);
    const Decoded decoded = decodeWhole(primary, file.source(), options);
    if (options.cancelled() || file.readCancelled())
        return cancelledLoad(fullSize);
    if (file.readFailed())
        return failed(QStringLiteral("cannot read the file"), fullSize);
    if (decoded.tooLarge) {
        // Better a softer cell than a blank one: a phone's 48-megapixel
        // photo is beyond the decode budget, but its thumbnail is not.
        const Item fallback = coveringThumbnail(*primary.handle, fullSize, QSize(1, 1), true);
        if (fallback.handle) {
            const Decoded small = decodeWhole(fallback, file.source(), options);
            if (options.cancelled() || file.readCancelled())
                return cancelledLoad(fullSize);
            if (small.image && small.size == heifImageSize(*fallback.handle))
                return putRows(small, fullSize, options, sink, progress);
        }
        return failed(QStringLiteral("image too large"), fullSize);
    }
    if (!decoded.image)
        return failed(decoded.error, fullSize);
    // The picture is what the file holds, should its boxes have declared
    // another size.
    return putRows(decoded, decoded.size, options, sink, progress);
}

}  // namespace orlin::imageio::detail
