#include "PixelConversions.h"
#include "ReaderSupport.h"
#include "Readers.h"

#include <openjpeg.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>

namespace orlin::imageio::detail {

namespace {

// The codec is chosen by content: a JP2 box file starts with its signature
// box, a raw codestream with the SOC and SIZ markers.
enum class Container { Unknown, Jp2, Codestream };

Container containerOf(std::FILE *file)
{
    unsigned char head[12] = {};
    const size_t got = std::fread(head, 1, sizeof(head), file);
    seekFile(file, 0, SEEK_SET);
    static constexpr unsigned char jp2Signature[12] = {0x00, 0x00, 0x00, 0x0c, 0x6a, 0x50,
                                                       0x20, 0x20, 0x0d, 0x0a, 0x87, 0x0a};
    static constexpr unsigned char codestreamStart[4] = {0xff, 0x4f, 0xff, 0x51};
    if (got == sizeof(head) && std::memcmp(head, jp2Signature, sizeof(jp2Signature)) == 0)
        return Container::Jp2;
    if (got >= sizeof(codestreamStart) && std::memcmp(head, codestreamStart, sizeof(codestreamStart)) == 0)
        return Container::Codestream;
    return Container::Unknown;
}

// What the stream callbacks read from. OpenJPEG offers no way to stop a
// decode; a read that reports the end of the stream is the nearest thing,
// so a cancelled decode stops reading at its next read (between tiles, or
// between chunks of a tile) and the caller drops whatever was decoded.
struct StreamSource {
    std::FILE *file = nullptr;
    const LoadOptions *options = nullptr;
};

OPJ_SIZE_T readStream(void *buffer, OPJ_SIZE_T size, void *userData)
{
    const auto *source = static_cast<const StreamSource *>(userData);
    if (source->options->cancelled())
        return OPJ_SIZE_T(-1);
    const size_t got = std::fread(buffer, 1, size, source->file);
    return got ? got : OPJ_SIZE_T(-1);
}

OPJ_OFF_T skipStream(OPJ_OFF_T size, void *userData)
{
    return seekFile(static_cast<const StreamSource *>(userData)->file, size, SEEK_CUR) == 0 ? size : -1;
}

OPJ_BOOL seekStream(OPJ_OFF_T offset, void *userData)
{
    return seekFile(static_cast<const StreamSource *>(userData)->file, offset, SEEK_SET) == 0 ? OPJ_TRUE : OPJ_FALSE;
}

// What the library said, kept instead of printed. Once the header has been
// read, any complaint (a tile-part longer than the file, a stream that ends
// early) means the picture is incomplete even when the library decodes on.
struct Messages {
    bool decoding = false;
    bool damaged = false;
    QString first;
};

void noteMessage(const char *text, void *userData)
{
    auto *messages = static_cast<Messages *>(userData);
    if (!messages)
        return;
    if (messages->decoding)
        messages->damaged = true;
    if (messages->first.isEmpty() && text)
        messages->first = QString::fromLatin1(text).trimmed();
}

void ignoreMessage(const char *, void *) {}

struct StreamDestroy {
    void operator()(opj_stream_t *s) const { opj_stream_destroy(s); }
};
struct CodecDestroy {
    void operator()(opj_codec_t *c) const { opj_destroy_codec(c); }
};
struct ImageDestroy {
    void operator()(opj_image_t *i) const { opj_image_destroy(i); }
};

// A component's samples as 8-bit values: signed samples are offset to
// unsigned, other precisions scaled to 0..255.
class SampleScale {
public:
    explicit SampleScale(const opj_image_comp_t &comp)
        : offset_(comp.sgnd && comp.prec > 0 ? qint64(1) << (comp.prec - 1) : 0),
          max_(comp.prec > 0 && comp.prec < 32 ? (qint64(1) << comp.prec) - 1 : 255)
    {}
    int operator()(OPJ_INT32 sample) const
    {
        const qint64 v = std::clamp<qint64>(qint64(sample) + offset_, 0, max_);
        return max_ == 255 ? int(v) : int((v * 255 + max_ / 2) / max_);
    }

private:
    qint64 offset_;
    qint64 max_;
};

// One component read at output pixel (x, y): subsampled components repeat
// each sample over dx by dy pixels of the first component's grid.
class ComponentReader {
public:
    ComponentReader(const opj_image_comp_t &comp, const opj_image_comp_t &reference)
        : comp_(comp),
          scale_(comp),
          stepX_(std::max<OPJ_UINT32>(comp.dx / std::max<OPJ_UINT32>(reference.dx, 1), 1)),
          stepY_(std::max<OPJ_UINT32>(comp.dy / std::max<OPJ_UINT32>(reference.dy, 1), 1))
    {}
    int at(OPJ_UINT32 x, OPJ_UINT32 y) const
    {
        const OPJ_UINT32 sx = std::min(x / stepX_, comp_.w - 1);
        const OPJ_UINT32 sy = std::min(y / stepY_, comp_.h - 1);
        return scale_(comp_.data[size_t(sy) * comp_.w + sx]);
    }

private:
    const opj_image_comp_t &comp_;
    SampleScale scale_;
    OPJ_UINT32 stepX_;
    OPJ_UINT32 stepY_;
};

QRgb syccToRgb(int y, int cb, int cr)
{
    cb -= 128;
    cr -= 128;
    const auto clamp = [](double v) { return std::clamp(int(std::lround(v)), 0, 255); };
    return qRgb(clamp(y + 1.402 * cr), clamp(y - 0.344136 * cb - 0.714136 * cr), clamp(y + 1.772 * cb));
}

bool isSycc(const opj_image_t &image)
{
    if (image.numcomps < 3)
        return false;
    if (image.color_space == OPJ_CLRSPC_SYCC)
        return true;
    // A raw codestream says nothing about colour; subsampled chroma is
    // only ever used with a luma/chroma image.
    const bool unspecified = image.color_space == OPJ_CLRSPC_UNKNOWN || image.color_space == OPJ_CLRSPC_UNSPECIFIED;
    return unspecified && image.comps[0].dx == 1 && image.comps[0].dy == 1 &&
           (image.comps[1].dx > 1 || image.comps[1].dy > 1 || image.comps[2].dx > 1 || image.comps[2].dy > 1);
}

// Turns the decoded components into a QImage; null when the components are
// unusable (no data, or a first component of size zero) or when the load is
// cancelled on the way.
QImage toQImage(const opj_image_t &image, const LoadOptions &options)
{
    if (image.numcomps == 0 || !image.comps)
        return {};
    const OPJ_UINT32 used = std::min<OPJ_UINT32>(image.numcomps, 4);
    for (OPJ_UINT32 c = 0; c < used; ++c) {
        if (!image.comps[c].data || image.comps[c].w == 0 || image.comps[c].h == 0)
            return {};
    }
    const opj_image_comp_t &first = image.comps[0];
    const bool colour = used >= 3;
    const bool hasAlpha = used == 2 || used == 4;
    const opj_image_comp_t &alphaComp = image.comps[used - 1];
    const bool premultiplied = hasAlpha && alphaComp.alpha == 2;
    const bool sycc = colour && isSycc(image);

    QImage out = allocateImage(int(first.w), int(first.h), hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32,
                               options.background);
    if (out.isNull())
        return {};

    std::array<std::optional<ComponentReader>, 4> readers;
    for (OPJ_UINT32 c = 0; c < used; ++c)
        readers[c].emplace(image.comps[c], first);

    for (OPJ_UINT32 y = 0; y < first.h; ++y) {
        if (options.cancelled())
            return {};
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(int(y)));
        for (OPJ_UINT32 x = 0; x < first.w; ++x) {
            QRgb p;
            if (colour) {
                const int a = readers[0]->at(x, y);
                const int b = readers[1]->at(x, y);
                const int c = readers[2]->at(x, y);
                p = sycc ? syccToRgb(a, b, c) : qRgb(a, b, c);
            } else {
                const int g = readers[0]->at(x, y);
                p = qRgb(g, g, g);
            }
            if (hasAlpha) {
                p = qRgba(qRed(p), qGreen(p), qBlue(p), readers[used - 1]->at(x, y));
                if (premultiplied)
                    p = unpremultiply(p);
            }
            line[x] = p;
        }
    }
    return out;
}

// The fewest resolution levels any component of the default tile keeps.
OPJ_UINT32 resolutionLevels(opj_codec_t *codec, OPJ_UINT32 numcomps)
{
    opj_codestream_info_v2_t *info = opj_get_cstr_info(codec);
    if (!info)
        return 1;
    OPJ_UINT32 levels = 33;
    if (info->m_default_tile_info.tccp_info) {
        for (OPJ_UINT32 c = 0; c < std::min(numcomps, info->nbcomps); ++c)
            levels = std::min(levels, info->m_default_tile_info.tccp_info[c].numresolutions);
    }
    opj_destroy_cstr_info(&info);
    return levels == 33 || levels == 0 ? 1 : levels;
}

OPJ_UINT32 divideUp(OPJ_UINT32 value, OPJ_UINT32 reduce)
{
    return OPJ_UINT32((quint64(value) + (quint64(1) << reduce) - 1) >> reduce);
}

// The largest reduction whose image is still at least `least` on both
// sides, below the number of resolution levels.
OPJ_UINT32 chooseReduce(QSize fullSize, QSize least, OPJ_UINT32 levels)
{
    OPJ_UINT32 reduce = 0;
    const auto w = OPJ_UINT32(fullSize.width());
    const auto h = OPJ_UINT32(fullSize.height());
    while (reduce + 1 < levels && reduce + 1 < 32 && qint64(divideUp(w, reduce + 1)) >= least.width() &&
           qint64(divideUp(h, reduce + 1)) >= least.height())
        ++reduce;
    return reduce;
}

}  // namespace

LoadResult readJpeg2000(const QString &path, const LoadOptions &options)
{
    FilePtr file = openFile(path, "rb");
    if (!file)
        return failed(QStringLiteral("cannot open file"));
    const Container container = containerOf(file.get());
    if (container == Container::Unknown)
        return failed(QStringLiteral("not a JPEG 2000 file"));
    qint64 fileSize = 0;
    if (seekFile(file.get(), 0, SEEK_END) == 0)
        fileSize = std::max<qint64>(tellFile(file.get()), 0);
    seekFile(file.get(), 0, SEEK_SET);

    ProgressReporter progress(options.progress);
    progress.report(0, 1);

    std::unique_ptr<opj_stream_t, StreamDestroy> stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    if (!stream)
        return failed(QStringLiteral("out of memory"));
    StreamSource source{file.get(), &options};
    opj_stream_set_user_data(stream.get(), &source, nullptr);
    opj_stream_set_user_data_length(stream.get(), OPJ_UINT64(fileSize));
    opj_stream_set_read_function(stream.get(), readStream);
    opj_stream_set_skip_function(stream.get(), skipStream);
    opj_stream_set_seek_function(stream.get(), seekStream);

    std::unique_ptr<opj_codec_t, CodecDestroy> codec(
        opj_create_decompress(container == Container::Jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    if (!codec)
        return failed(QStringLiteral("out of memory"));
    Messages messages;
    opj_set_error_handler(codec.get(), noteMessage, &messages);
    opj_set_warning_handler(codec.get(), noteMessage, &messages);
    opj_set_info_handler(codec.get(), ignoreMessage, nullptr);

    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters))
        return failed(QStringLiteral("cannot set up the JPEG 2000 decoder"));
    // Callers decode several files in parallel already; the library adds no
    // threads of its own, whatever OPJ_NUM_THREADS says.
    opj_codec_set_threads(codec.get(), 0);
    // A file cut short still gives its coarser resolutions and earlier
    // layers: decode what is there and call the result partial.
    opj_decoder_set_strict_mode(codec.get(), OPJ_FALSE);

    opj_image_t *rawImage = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &rawImage)) {
        opj_image_destroy(rawImage);
        return failed(messages.first.isEmpty() ? QStringLiteral("cannot read the JPEG 2000 header") : messages.first);
    }
    std::unique_ptr<opj_image_t, ImageDestroy> image(rawImage);
    if (image->x1 <= image->x0 || image->y1 <= image->y0 || image->numcomps == 0)
        return failed(QStringLiteral("JPEG 2000 image is empty"));
    const quint64 fullWidth = image->x1 - image->x0;
    const quint64 fullHeight = image->y1 - image->y0;
    const QSize fullSize(int(std::min<quint64>(fullWidth, INT_MAX)), int(std::min<quint64>(fullHeight, INT_MAX)));

    OPJ_UINT32 reduce = 0;
    if (options.leastSize) {
        const QSize least = options.leastSize(fullSize);
        reduce = chooseReduce(fullSize, least, resolutionLevels(codec.get(), image->numcomps));
        // A tile may keep fewer levels than the default; step back until
        // the library accepts the factor.
        while (reduce > 0 && !opj_set_decoded_resolution_factor(codec.get(), reduce))
            --reduce;
    }
    if (quint64(divideUp(OPJ_UINT32(fullWidth), reduce)) * divideUp(OPJ_UINT32(fullHeight), reduce) >
        quint64(kMaxImagePixels))
        return failed(QStringLiteral("image too large"), fullSize);

    if (options.cancelled())
        return cancelledLoad(fullSize);
    messages.decoding = true;
    messages.first.clear();
    const bool decoded =
        opj_decode(codec.get(), stream.get(), image.get()) && opj_end_decompress(codec.get(), stream.get());
    if (options.cancelled())
        return cancelledLoad(fullSize);
    QImage out = toQImage(*image, options);
    if (options.cancelled())
        return cancelledLoad(fullSize);
    const QString error =
        messages.first.isEmpty() ? QStringLiteral("JPEG 2000 data is damaged or incomplete") : messages.first;
    if (out.isNull())
        return failed(error, fullSize);
    if (!decoded || messages.damaged)
        return partial(std::move(out), fullSize, error);
    progress.finish();
    return ok(std::move(out), fullSize);
}

}  // namespace orlin::imageio::detail
