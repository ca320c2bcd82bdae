#pragma once

#include "ImageFormat.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>

namespace orlin::imageio {

// Progress of one operation in percent, 0 to 100. May be called often; it is
// called on the thread that runs the operation.
using ProgressFn = std::function<void(int percent)>;

struct LoadOptions {
    // Decoders that can shrink while decoding (JPEG's DCT scaling, JPEG 2000
    // resolution levels) may return an image smaller than the file's own size,
    // but never smaller than leastSize(fullSize) on either side. Unset: the
    // image is decoded at full size.
    std::function<QSize(QSize fullSize)> leastSize;

    // Colour of the pixels a decoder could not produce (a file that ends
    // early or is corrupt partway).
    QRgb background = qRgb(255, 255, 255);

    // When set, the image comes back at exactly resampleTo(fullSize), made
    // with resampleLinear's filter from the rows as the reader decodes them,
    // so that an image larger than that size is never held whole. A reader
    // that shrank while decoding resamples from what it decoded.
    std::function<QSize(QSize fullSize)> resampleTo;

    // With resampleTo: lay transparent pixels onto background before
    // resampling, as flattenOnto() does, and give Format_RGB32.
    bool flattenAlpha = false;

    ProgressFn progress;

    // Stops a decode in progress once set, from any thread. Readers look at
    // it between rows, strips or tiles (JPEG 2000: only between reads of the
    // file, and once the library has finished) and then give up at once:
    // status Failed, no image, error kCancelledError. It costs one relaxed
    // load per look, so they look often. Null: never cancelled. The flag
    // must outlive the load.
    const std::atomic<bool> *cancel = nullptr;

    bool cancelled() const { return cancel && cancel->load(std::memory_order_relaxed); }
};

// The error of a load, or of anything built on one, stopped by its cancel flag.
inline constexpr char kCancelledError[] = "cancelled";

enum class LoadStatus {
    Ok,
    Partial,      // the file failed partway; image holds what was decoded, the rest is background
    Failed,       // nothing could be decoded; image is null
    Unsupported,  // no reader claims the file's extension; image is null
};

struct LoadResult {
    LoadStatus status = LoadStatus::Failed;
    // Format_RGB32, or Format_ARGB32 (not premultiplied) when the source has
    // transparency (and options.flattenAlpha is not set). Pixels as stored:
    // no EXIF orientation is applied. With options.resampleTo its size is
    // what that gives.
    QImage image;
    // The image's own size in the file, before any shrinking while decoding.
    QSize fullSize;
    QString error;  // why, when status is not Ok

    bool hasImage() const { return !image.isNull(); }
};

// Loads the first image (first frame, first page) of a file, choosing the
// reader by the file name's extension. Never throws: every failure comes back
// in the result.
LoadResult loadImage(const QString &path, const LoadOptions &options = {});

// The same from bytes in memory, read as the given format. The bytes must
// stay alive during the call.
LoadResult loadImageData(const QByteArray &bytes, ImageFormat format, const LoadOptions &options = {});

// The largest image any reader will allocate, in pixels. Files that claim
// more are refused before allocating.
inline constexpr qint64 kMaxImagePixels = qint64(1) << 28;  // 268 megapixels

// The longest side any reader accepts. A decode holds one or a few rows of
// the image, never the whole of it (see RowSink.h), so this also bounds the
// memory of a row: a file declaring a wider or taller image is refused
// before anything is allocated.
inline constexpr int kMaxImageSide = 1 << 20;

}  // namespace orlin::imageio
