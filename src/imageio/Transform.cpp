#include "Transform.h"

#include "ReaderSupport.h"
#include "StreamingResampler.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

namespace orlin::imageio {

QImage resampleLinear(const QImage &input, QSize size, const ProgressFn &progress, const std::atomic<bool> *cancel)
{
    if (input.isNull() || size.width() <= 0 || size.height() <= 0)
        return {};
    if (qint64(size.width()) * size.height() > kMaxImagePixels)
        return {};

    // The resampler takes RGB32, ARGB32 (premultiplying row by row) and
    // ARGB32_Premultiplied rows as they are; anything else is converted first.
    using Rows = StreamingResampler::Rows;
    Rows rows = Rows::Opaque;
    QImage source = input;
    if (!input.hasAlphaChannel()) {
        if (input.format() != QImage::Format_RGB32)
            source = input.convertToFormat(QImage::Format_RGB32);
    } else if (input.format() == QImage::Format_ARGB32) {
        rows = Rows::Straight;
    } else {
        rows = Rows::Premultiplied;
        if (input.format() != QImage::Format_ARGB32_Premultiplied)
            source = input.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

    const auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    StreamingResampler resampler;
    if (source.isNull() || !resampler.start(source.size(), size, rows))
        return {};
    detail::ProgressReporter reporter(progress);
    for (int y = 0; y < source.height(); ++y) {
        if (cancelled())
            return {};
        resampler.putRow(y, reinterpret_cast<const QRgb *>(source.constScanLine(y)));
        reporter.report(y + 1, source.height());
    }
    if (cancelled())
        return {};
    return resampler.finish(0);
}

QImage flattenOnto(const QImage &image, QRgb fill)
{
    if (!image.hasAlphaChannel())
        return image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(fill);
    QPainter p(&flat);
    p.drawImage(0, 0, image);
    return flat;
}

RowFlattener::RowFlattener(int width, QRgb fill) : width_(width), fill_(fill) {}

RowFlattener::~RowFlattener() = default;

void RowFlattener::flatten(const QRgb *source, QRgb *target)
{
    // An opaque pixel drawn over anything is itself, so opaque rows (most
    // rows of most pictures with transparency) skip the painter.
    const bool opaque = std::all_of(source, source + width_, [](QRgb p) { return qAlpha(p) == 255; });
    if (opaque) {
        if (source != target)
            std::memcpy(target, source, size_t(width_) * sizeof(QRgb));
        return;
    }
    // Drawn with the painter flattenOnto() uses, so every pixel comes out the
    // same; one painter serves all rows.
    if (!painter_) {
        row_.resize(size_t(width_));
        canvas_ = QImage(reinterpret_cast<uchar *>(row_.data()), width_, 1, QImage::Format_RGB32);
        painter_ = std::make_unique<QPainter>(&canvas_);
    }
    std::fill(row_.begin(), row_.end(), fill_);
    painter_->drawImage(0, 0, QImage(reinterpret_cast<const uchar *>(source), width_, 1, QImage::Format_ARGB32));
    std::memcpy(target, row_.data(), size_t(width_) * sizeof(QRgb));
}

QImage rotateCounterClockwise(const QImage &input, int degrees, const ProgressFn &progress)
{
    const int turn = ((degrees % 360) + 360) % 360;
    detail::ProgressReporter reporter(progress);
    if (input.isNull() || turn == 0 || turn % 90 != 0) {
        reporter.finish();
        return input;
    }
    const QImage source = input.depth() == 32 ? input : input.convertToFormat(QImage::Format_RGB32);
    const int w = source.width();
    const int h = source.height();
    QImage result = turn == 180 ? QImage(w, h, source.format()) : QImage(h, w, source.format());
    if (result.isNull())
        return {};

    // Each source pixel (x, y) lands on exactly one result pixel.
    for (int y = 0; y < h; ++y) {
        const auto *src = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        if (turn == 180) {
            auto *dst = reinterpret_cast<QRgb *>(result.scanLine(h - 1 - y));
            for (int x = 0; x < w; ++x)
                dst[w - 1 - x] = src[x];
        } else if (turn == 90) {
            // The right edge becomes the top edge: (x, y) -> (y, w - 1 - x).
            for (int x = 0; x < w; ++x)
                reinterpret_cast<QRgb *>(result.scanLine(w - 1 - x))[y] = src[x];
        } else {
            // The left edge becomes the top edge: (x, y) -> (h - 1 - y, x).
            for (int x = 0; x < w; ++x)
                reinterpret_cast<QRgb *>(result.scanLine(x))[h - 1 - y] = src[x];
        }
        reporter.report(y + 1, h);
    }
    return result;
}

}  // namespace orlin::imageio
