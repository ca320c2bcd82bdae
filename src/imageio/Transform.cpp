#include "Transform.h"

#include "ReaderSupport.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orlin::imageio {

namespace {

// For each output pixel along one axis: the first source pixel it reads and
// the weights of the source pixels from there on, in units of 1/kWeightOne.
struct Taps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<int> weights;  // count[i] weights per output pixel, at offset[i]
    std::vector<int> offset;
};

constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;

// A triangle (linear) filter. When shrinking, its support widens with the
// scale so that every source pixel contributes; when enlarging it is plain
// linear interpolation between the two nearest source pixels.
Taps linearTaps(int sourceLength, int targetLength)
{
    Taps taps;
    taps.first.resize(size_t(targetLength));
    taps.count.resize(size_t(targetLength));
    taps.offset.resize(size_t(targetLength));
    const double scale = double(sourceLength) / targetLength;
    const double support = std::max(scale, 1.0);
    std::vector<double> w;
    for (int i = 0; i < targetLength; ++i) {
        const double centre = (i + 0.5) * scale;
        int lo = int(std::floor(centre - support));
        int hi = int(std::ceil(centre + support));
        lo = std::max(lo, 0);
        hi = std::min(hi, sourceLength);
        w.clear();
        double sum = 0;
        for (int s = lo; s < hi; ++s) {
            const double d = std::abs((s + 0.5 - centre) / support);
            const double weight = d < 1.0 ? 1.0 - d : 0.0;
            w.push_back(weight);
            sum += weight;
        }
        if (sum <= 0) {  // cannot happen for positive lengths; keep a sane tap anyway
            lo = std::clamp(int(centre), 0, sourceLength - 1);
            w.assign(1, 1.0);
            sum = 1.0;
        }
        // Trim zero weights at both ends so the inner loops stay short.
        size_t begin = 0;
        size_t end = w.size();
        while (begin < end && w[begin] == 0)
            ++begin;
        while (end > begin && w[end - 1] == 0)
            --end;
        taps.first[size_t(i)] = lo + int(begin);
        taps.count[size_t(i)] = int(end - begin);
        taps.offset[size_t(i)] = int(taps.weights.size());
        // Integer weights that sum exactly to one; the rounding error goes
        // to the largest weight so flat areas stay exactly flat.
        int total = 0;
        size_t largest = begin;
        for (size_t k = begin; k < end; ++k) {
            const int q = int(std::lround(w[k] / sum * kWeightOne));
            taps.weights.push_back(q);
            total += q;
            if (w[k] > w[largest])
                largest = k;
        }
        taps.weights[size_t(taps.offset[size_t(i)]) + (largest - begin)] += kWeightOne - total;
    }
    return taps;
}

inline uchar clampToByte(int v) { return uchar(std::clamp((v + kWeightOne / 2) >> kWeightBits, 0, 255)); }

}  // namespace

QImage resampleLinear(const QImage &input, QSize size, const ProgressFn &progress, const std::atomic<bool> *cancel)
{
    if (input.isNull() || size.width() <= 0 || size.height() <= 0)
        return {};
    if (qint64(size.width()) * size.height() > kMaxImagePixels)
        return {};

    const bool hasAlpha = input.hasAlphaChannel();
    const QImage::Format work = hasAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    const QImage source = input.format() == work ? input : input.convertToFormat(work);
    const int sw = source.width();
    const int sh = source.height();
    const int tw = size.width();
    const int th = size.height();

    const Taps xTaps = linearTaps(sw, tw);
    const Taps yTaps = linearTaps(sh, th);

    // Horizontal pass into a buffer of tw x sh, four channels of 8 bits each,
    // then the vertical pass into the result.
    QImage horizontal(tw, sh, work);
    QImage result(tw, th, work);
    if (horizontal.isNull() || result.isNull())
        return {};

    detail::ProgressReporter reporter(progress);
    const qint64 totalRows = qint64(sh) + th;
    const auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };

    for (int y = 0; y < sh; ++y) {
        if (cancelled())
            return {};
        const auto *src = reinterpret_cast<const uchar *>(source.constScanLine(y));
        auto *dst = reinterpret_cast<uchar *>(horizontal.scanLine(y));
        for (int x = 0; x < tw; ++x) {
            const int *weights = xTaps.weights.data() + xTaps.offset[size_t(x)];
            const uchar *s = src + size_t(xTaps.first[size_t(x)]) * 4;
            int c0 = 0, c1 = 0, c2 = 0, c3 = 0;
            for (int k = 0; k < xTaps.count[size_t(x)]; ++k, s += 4) {
                c0 += s[0] * weights[k];
                c1 += s[1] * weights[k];
                c2 += s[2] * weights[k];
                c3 += s[3] * weights[k];
            }
            dst[0] = clampToByte(c0);
            dst[1] = clampToByte(c1);
            dst[2] = clampToByte(c2);
            dst[3] = clampToByte(c3);
            dst += 4;
        }
        reporter.report(y + 1, totalRows);
    }

    std::vector<int> acc(size_t(tw) * 4);
    for (int y = 0; y < th; ++y) {
        if (cancelled())
            return {};
        std::fill(acc.begin(), acc.end(), 0);
        const int *weights = yTaps.weights.data() + yTaps.offset[size_t(y)];
        for (int k = 0; k < yTaps.count[size_t(y)]; ++k) {
            const auto *s = reinterpret_cast<const uchar *>(horizontal.constScanLine(yTaps.first[size_t(y)] + k));
            const int wk = weights[k];
            for (size_t i = 0; i < acc.size(); ++i)
                acc[i] += s[i] * wk;
        }
        auto *dst = reinterpret_cast<uchar *>(result.scanLine(y));
        for (size_t i = 0; i < acc.size(); ++i)
            dst[i] = clampToByte(acc[i]);
        if (!hasAlpha) {
            // RGB32 wants an opaque alpha byte whatever the filter made of it.
            auto *px = reinterpret_cast<QRgb *>(dst);
            for (int x = 0; x < tw; ++x)
                px[x] |= 0xff000000u;
        }
        reporter.report(sh + y + 1, totalRows);
    }

    if (hasAlpha)
        return result.convertToFormat(QImage::Format_ARGB32);
    return result;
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
