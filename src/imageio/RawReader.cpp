// Camera RAW reader on LibRaw, reading through a RawDataStream. A thumbnail
// comes from the camera's own preview JPEG when that is large enough
// (RawPreview.h); otherwise the sensor data is developed, at half size
// when that still covers what the load needs: half size merges each 2 x 2
// block of the colour filter mosaic into one pixel instead of
// interpolating, at a fraction of the time and memory.
//
// LibRaw develops the whole image in buffers of its own (the sensor data,
// a four-channel image, the 8-bit result), so a development first reserves
// their estimated size from the decode budget. A full-size development that
// the whole budget cannot hold (about 15 megapixels and up) is done at half
// size instead: a picture softer than asked for, where the alternative is
// none.

#include "EmbeddedThumbnail.h"
#include "MemoryBudget.h"
#include "RawFile.h"
#include "RawPreview.h"
#include "ReaderSupport.h"
#include "Readers.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <new>
#include <vector>

#if __has_include(<omp.h>)
#include <omp.h>
#define ORLIN_LIBRAW_OPENMP 1
#endif

namespace orlin::imageio::detail {

namespace {

// Enough for LibRaw's byte-at-a-time decoders to cost one source read per
// window rather than one per byte.
constexpr qint64 kReadWindow = 64 * 1024;

// The fewest bytes of file a sensor pixel takes: a fraction of a bit, where
// the tightest lossless coders LibRaw reads need a bit or more. A file
// shorter than this for its declared sensor is a size bomb, refused before
// LibRaw allocates for it.
constexpr qint64 kSensorPixelsPerFileByte = 64;

// LibRaw's OpenMP loops run on one thread while this lives (the setting
// belongs to the calling thread alone). The decode pools already run a
// decode per core; a team on top of each spins against the others, and
// under load even a 32 x 24 DNG took 80 ms instead of 2.
class OneOpenMpThread {
public:
#ifdef ORLIN_LIBRAW_OPENMP
    OneOpenMpThread() : previous_(omp_get_max_threads()) { omp_set_num_threads(1); }
    ~OneOpenMpThread() { omp_set_num_threads(previous_); }

private:
    int previous_;
#else
    OneOpenMpThread() {}
    ~OneOpenMpThread() {}
#endif
};

// Progress through LibRaw's stages of a development, which it reports in
// order; the last tenth is for handing rows to the sink.
class DevelopProgress {
public:
    explicit DevelopProgress(const LoadOptions &options) : options_(options), reporter_(options.progress) {}

    static int onStage(void *data, LibRaw_progress stage, int iteration, int expected)
    {
        return static_cast<DevelopProgress *>(data)->stage(stage, iteration, expected);
    }

    void rows(qint64 done, qint64 total) { report(kStagesShare + kRowsShare * done / std::max<qint64>(total, 1)); }

private:
    static constexpr qint64 kStagesShare = 900;
    static constexpr qint64 kRowsShare = 100;
    static constexpr int kFirstStage = std::countr_zero(unsigned(LIBRAW_PROGRESS_LOAD_RAW));
    static constexpr int kLastStage = std::countr_zero(unsigned(LIBRAW_PROGRESS_STRETCH));

    // Non-zero stops LibRaw, which then returns LIBRAW_CANCELLED_BY_CALLBACK.
    int stage(LibRaw_progress stage, int iteration, int expected)
    {
        if (options_.cancelled())
            return 1;
        const int index = std::countr_zero(unsigned(stage));
        if (stage == 0 || index < kFirstStage || index > kLastStage)
            return 0;
        const qint64 within = expected > 0 ? std::clamp<qint64>(qint64(iteration) * 1000 / expected, 0, 1000) : 0;
        const qint64 stages = kLastStage - kFirstStage + 1;
        report(((index - kFirstStage) * 1000 + within) * kStagesShare / (stages * 1000));
        return 0;
    }

    void report(qint64 done)
    {
        if (done <= done_)
            return;
        done_ = done;
        reporter_.report(done, kStagesShare + kRowsShare);
    }

    const LoadOptions &options_;
    ProgressReporter reporter_;
    qint64 done_ = -1;
};

QString refusal(LibRaw &processor, QSize fullSize, qint64 sourceSize)
{
    const libraw_image_sizes_t &sizes = processor.imgdata.sizes;
    if (fullSize.isEmpty())
        return QStringLiteral("no image in the file");
    const qint64 sensorWidth = std::max<qint64>(sizes.raw_width, sizes.width);
    const qint64 sensorHeight = std::max<qint64>(sizes.raw_height, sizes.height);
    const qint64 longestSide =
        std::max({qint64(fullSize.width()), qint64(fullSize.height()), sensorWidth, sensorHeight});
    if (longestSide > kMaxImageSide || qint64(fullSize.width()) * fullSize.height() > kMaxImagePixels ||
        sensorWidth * sensorHeight > kMaxImagePixels)
        return QStringLiteral("image too large");
    if (sourceSize < sensorWidth * sensorHeight / kSensorPixelsPerFileByte)
        return QStringLiteral("image too large for its data");
    return {};
}

// LibRaw's buffers for a development, as it allocates them: the sensor data
// (with its margins and eight spare rows), the four-channel image (half
// size: a quarter), a second one where Fuji's rotation or a pixel stretch
// makes a new image, and the 8-bit result. The interpolation chosen works
// in place.
qint64 developMemory(LibRaw &processor, bool halfSize)
{
    const libraw_image_sizes_t &sizes = processor.imgdata.sizes;
    const bool mosaic = processor.imgdata.idata.filters != 0;
    const bool oneSample = mosaic || processor.imgdata.idata.colors == 1;
    const qint64 sensorWidth = std::max<qint64>(sizes.raw_width, qint64(sizes.width) + sizes.left_margin);
    const qint64 sensorHeight = std::max<qint64>(sizes.raw_height, qint64(sizes.height) + sizes.top_margin) + 8;
    qint64 sensorBytes = sensorWidth * sensorHeight * (oneSample ? 2 : 8);
    if (processor.is_floating_point())
        sensorBytes *= 3;  // the samples as floats first, then as integers

    const int shrink = halfSize && mosaic ? 1 : 0;
    const qint64 imageWidth = (qint64(sizes.width) + shrink) >> shrink;
    const qint64 imageHeight = (qint64(sizes.height) + shrink) >> shrink;
    qint64 imageBytes = imageWidth * imageHeight * 8;
    const bool remade = processor.is_fuji_rotated() || sizes.pixel_aspect < 0.995 || sizes.pixel_aspect > 1.005;
    if (remade)
        imageBytes *= 2;
    const qint64 resultBytes = imageWidth * imageHeight * 3 * (remade ? 2 : 1);
    return sensorBytes + imageBytes + resultBytes;
}

struct ProcessedImageFree {
    void operator()(libraw_processed_image_t *image) const { LibRaw::dcraw_clear_mem(image); }
};
using ProcessedImage = std::unique_ptr<libraw_processed_image_t, ProcessedImageFree>;

// What LibRaw's error means for the load: stopped by the cancel flag, or
// failed with LibRaw's reason.
LoadResult libRawFailure(int code, QSize fullSize, const LoadOptions &options)
{
    if (options.cancelled() || code == LIBRAW_CANCELLED_BY_CALLBACK)
        return cancelledLoad(fullSize);
    return failed(rawErrorText(code), fullSize);
}

// Develops the sensor data and hands the rows to the sink.
LoadResult develop(RawFile &raw, QSize fullSize, const LoadOptions &options, RowSink &sink, DevelopProgress &progress)
{
    LibRaw &processor = raw.processor();
    const QSize needed = sizeToCover(options, fullSize);
    const bool mosaic = processor.imgdata.idata.filters != 0;
    const QSize half((fullSize.width() + 1) / 2, (fullSize.height() + 1) / 2);
    bool halfSize = mosaic && half.width() >= needed.width() && half.height() >= needed.height();
    qint64 bytes = developMemory(processor, halfSize);
    if (!halfSize && mosaic && bytes > kDecodeMemoryBudget) {
        halfSize = true;
        bytes = developMemory(processor, true);
    }
    MemoryReservation reservation = reserveDecodeMemory(bytes, options.cancel);
    if (!reservation.granted())
        return options.cancelled() ? cancelledLoad(fullSize) : failed(QStringLiteral("image too large"), fullSize);

    libraw_output_params_t &params = processor.imgdata.params;
    params.half_size = halfSize ? 1 : 0;
    params.user_flip = 0;  // as stored: the program turns by the header's orientation
    params.use_camera_wb = 1;
    params.output_bps = 8;
    params.user_qual = 2;  // PPG: in place, so its memory is the image's own

    if (const int code = processor.unpack(); code != LIBRAW_SUCCESS)
        return libRawFailure(code, fullSize, options);
    if (processor.error_count() > 0)
        return failed(QStringLiteral("corrupt data"), fullSize);
    if (const int code = processor.dcraw_process(); code != LIBRAW_SUCCESS)
        return libRawFailure(code, fullSize, options);
    int code = LIBRAW_SUCCESS;
    const ProcessedImage image(processor.dcraw_make_mem_image(&code));
    if (!image || code != LIBRAW_SUCCESS)
        return libRawFailure(image ? code : LIBRAW_UNSUFFICIENT_MEMORY, fullSize, options);
    // Only the result is needed from here on.
    processor.recycle();

    const int colours = image->colors;
    const QSize decoded(image->width, image->height);
    if (image->type != LIBRAW_IMAGE_BITMAP || image->bits != 8 || (colours != 1 && colours != 3) || decoded.isEmpty() ||
        qint64(image->data_size) < qint64(decoded.width()) * decoded.height() * colours)
        return failed(QStringLiteral("unexpected developed image"), fullSize);
    // What LibRaw made of the whole image is its size; a stretch it applies
    // differently from the estimate never leaves a decode larger than it.
    if (!halfSize)
        fullSize = decoded;
    fullSize = fullSize.expandedTo(decoded);

    if (!sink.start(decoded, fullSize, false))
        return failed(QStringLiteral("image too large"), fullSize);
    std::vector<QRgb> row(size_t(decoded.width()));
    const qint64 stride = qint64(decoded.width()) * colours;
    for (int y = 0; y < decoded.height(); ++y) {
        if (options.cancelled())
            return cancelledLoad(fullSize);
        const uchar *p = image->data + stride * y;
        for (int x = 0; x < decoded.width(); ++x, p += colours)
            row[size_t(x)] = colours == 3 ? qRgb(p[0], p[1], p[2]) : qRgb(p[0], p[0], p[0]);
        sink.putRow(y, row.data());
        progress.rows(y + 1, decoded.height());
    }
    return rowsResult(LoadStatus::Ok, fullSize);
}

bool looksLikeTiff(ByteSource &source)
{
    const QByteArray head = source.read(0, 4);
    return head == QByteArrayLiteral("II*\0") || head == QByteArrayLiteral("MM\0*") ||
           head == QByteArrayLiteral("II+\0") || head == QByteArrayLiteral("MM\0+");
}

LoadResult readRawFrom(ByteSource &source, const LoadOptions &options, RowSink &sink)
{
    const OneOpenMpThread oneThread;
    RawFile raw(source, kReadWindow);
    DevelopProgress progress(options);
    raw.processor().set_progress_handler(DevelopProgress::onStage, &progress);
    raw.stream().setCancel(options.cancel, [&raw] { raw.processor().setCancelFlag(); });

    const int opened = raw.open();
    if (options.cancelled())
        return cancelledLoad();
    if (opened != LIBRAW_SUCCESS) {
        // A TIFF that LibRaw does not take for a RAW, under a RAW's name (or
        // from a camera it does not know): its first picture is better than
        // a blank cell, and it is what the header probe measured.
        if (looksLikeTiff(source))
            return readTiff(source, options, sink);
        return failed(rawErrorText(opened));
    }

    const QSize fullSize = raw.developedSize();
    if (const QString why = refusal(raw.processor(), fullSize, source.size()); !why.isEmpty())
        return failed(why, fullSize);
    if (std::optional<LoadResult> preview = decodeRawPreview(raw.processor(), fullSize, source.size(), options, sink))
        return *std::move(preview);
    if (options.cancelled())
        return cancelledLoad(fullSize);
    return develop(raw, fullSize, options, sink, progress);
}

}  // namespace

LoadResult readRaw(ByteSource &source, const LoadOptions &options, RowSink &sink)
{
    try {
        return readRawFrom(source, options, sink);
    } catch (const std::bad_alloc &) {
        return failed(QStringLiteral("out of memory"));
    }
}

}  // namespace orlin::imageio::detail
