#include "ImageReaderFuzzing.h"

#include "FuzzCheck.h"
#include "ImageHeader.h"
#include "ImageLoader.h"

#include <QByteArray>

#include <algorithm>
#include <atomic>

namespace orlin::fuzz {

namespace {

using namespace imageio;

// A plain decode collects the whole picture at its decoded size, which the
// layer allows up to kMaxImagePixels (a gigabyte of pixels): by design, but
// past libFuzzer's memory limit. So the options that keep the decoded size
// run only on inputs whose header reads as this format and declares at most
// this many pixels; every input goes through the resampling options, which
// must cope with any size.
constexpr qint64 kPlainDecodePixels = qint64(2048) * 2048;

// The largest size within a box of side box, keeping the aspect ratio and at
// least one pixel a side; sizes that already fit come back as they are.
QSize fitInto(QSize size, int box)
{
    if (size.width() <= 0 || size.height() <= 0 || (size.width() <= box && size.height() <= box))
        return size;
    const double scale = std::min(double(box) / size.width(), double(box) / size.height());
    return {std::max(1, int(size.width() * scale)), std::max(1, int(size.height() * scale))};
}

bool isImageFormat(const QImage &image)
{
    return image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32;
}

// What every result promises, whatever the options.
void checkResult(const LoadResult &result)
{
    ORLIN_FUZZ_CHECK(result.status != LoadStatus::Unsupported);
    const bool decoded = result.status == LoadStatus::Ok || result.status == LoadStatus::Partial;
    ORLIN_FUZZ_CHECK(decoded == result.hasImage());
    ORLIN_FUZZ_CHECK(result.status == LoadStatus::Ok || !result.error.isEmpty());
    if (result.hasImage())
        ORLIN_FUZZ_CHECK(isImageFormat(result.image));
}

ProgressFn checkedProgress()
{
    return [](int percent) { ORLIN_FUZZ_CHECK(percent >= 0 && percent <= 100); };
}

// The decoded size as it comes: no options at all.
void decodePlain(const QByteArray &bytes, ImageFormat format) { checkResult(loadImageData(bytes, format)); }

// As a thumbnail of the page engine: resampled into a small box while
// decoding, transparency laid onto the background.
void decodeResampled(const QByteArray &bytes, ImageFormat format)
{
    LoadOptions options;
    options.resampleTo = [](QSize full) { return fitInto(full, 64); };
    options.flattenAlpha = true;
    options.background = qRgb(0x12, 0x34, 0x56);
    options.progress = checkedProgress();
    const LoadResult result = loadImageData(bytes, format, options);
    checkResult(result);
    if (!result.hasImage())
        return;
    ORLIN_FUZZ_CHECK(result.image.format() == QImage::Format_RGB32);
    if (result.fullSize.isValid())
        ORLIN_FUZZ_CHECK(result.image.size() == fitInto(result.fullSize, 64));
}

// Shrunk while decoding (JPEG's DCT scaling, JPEG 2000's resolution
// levels), not resampled: the size lies between the least asked and the
// full one.
void decodeShrunk(const QByteArray &bytes, ImageFormat format)
{
    LoadOptions options;
    options.leastSize = [](QSize full) { return fitInto(full, 16); };
    const LoadResult result = loadImageData(bytes, format, options);
    checkResult(result);
    if (!result.hasImage() || !result.fullSize.isValid())
        return;
    const QSize least = fitInto(result.fullSize, 16);
    const QSize got = result.image.size();
    ORLIN_FUZZ_CHECK(got.width() >= least.width() && got.height() >= least.height());
    ORLIN_FUZZ_CHECK(got.width() <= result.fullSize.width() && got.height() <= result.fullSize.height());
}

// Shrunk and resampled with transparency kept, as the engine asks for a
// thumbnail that keeps its alpha, and cancelled once progress reaches a
// point the input chooses (past 100: never), so the readers' ways out
// partway are fuzzed too.
void decodeCancelledPartway(const QByteArray &bytes, ImageFormat format, int cancelAt)
{
    std::atomic<bool> cancel{false};
    LoadOptions options;
    options.leastSize = [](QSize full) { return fitInto(full, 48); };
    options.resampleTo = [](QSize full) { return fitInto(full, 48); };
    options.cancel = &cancel;
    options.progress = [&cancel, cancelAt](int percent) {
        ORLIN_FUZZ_CHECK(percent >= 0 && percent <= 100);
        if (percent >= cancelAt)
            cancel.store(true, std::memory_order_relaxed);
    };
    const LoadResult result = loadImageData(bytes, format, options);
    checkResult(result);
    if (cancel.load()) {
        ORLIN_FUZZ_CHECK(result.status == LoadStatus::Failed);
        ORLIN_FUZZ_CHECK(result.error == QLatin1String(kCancelledError));
    } else if (result.hasImage() && result.fullSize.isValid()) {
        ORLIN_FUZZ_CHECK(result.image.size() == fitInto(result.fullSize, 48));
    }
}

}  // namespace

int fuzzImageReader(ImageFormat format, const uint8_t *data, size_t size)
{
    // Not copied: a read past the end lands outside libFuzzer's buffer,
    // where the address sanitizer sees it.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));

    const ImageHeader header = readImageHeader(bytes);
    if (header.format == format && header.isValid() && qint64(header.width) * header.height <= kPlainDecodePixels) {
        decodePlain(bytes, format);
        decodeShrunk(bytes, format);
    }
    decodeResampled(bytes, format);
    // The last byte picks the cancel point; above 100 (most values) the
    // decode runs to its end.
    const int cancelAt = size > 0 ? data[size - 1] : 255;
    decodeCancelledPartway(bytes, format, cancelAt);
    return 0;
}

}  // namespace orlin::fuzz
