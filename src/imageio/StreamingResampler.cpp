/*
 * Feeds a linear resampling filter one source row at a time. start() builds the horizontal taps.
 * From the vertical taps it builds an inverted table of which target rows each source row feeds
 * and with what weight, plus a count per target row of the source rows it still awaits. Each
 * putRow prepares the row (premultiplied or flattened), resamples it across into an 8-bit row and
 * adds it with integer weights to the sums of the target rows it feeds. A target row is written
 * out when its count reaches zero, and its sums buffer is then reused. finish() adds the
 * background for rows never put, writes the remaining rows and converts the result to its format.
 */
#include "StreamingResampler.h"

#include "ImageLoader.h"
#include "Transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace orlin::imageio {

namespace {

using detail::ResampleTaps;

// Weights are fixed point with 14 fractional bits, so 16384 stands for one. Because each pixel's
// weights sum to one, a byte times the weights stays near 255 * 16384, well within int.
constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;

// A triangle (linear) filter. When shrinking, its support widens with the
// scale so that every source pixel contributes; when enlarging it is plain
// linear interpolation between the two nearest source pixels.
ResampleTaps linearTaps(int sourceLength, int targetLength)
{
    ResampleTaps taps;
    taps.first.resize(size_t(targetLength));
    taps.count.resize(size_t(targetLength));
    taps.offset.resize(size_t(targetLength));
    // For example, 1000 source pixels into 250 gives scale 4 and support 4. Output pixel 0 then
    // centres at 2.0 and reads source pixels 0..5, with weights 0.625, 0.875, 0.875, 0.625, 0.375
    // and 0.125. Enlarging gives support 1: plain interpolation between neighbours.
    const double scale = double(sourceLength) / targetLength;
    const double support = std::max(scale, 1.0);
    std::vector<double> w;
    for (int i = 0; i < targetLength; ++i) {
        const double centre = (i + 0.5) * scale;
        // The window is clamped to the image, so edge pixels have fewer taps and are renormalised
        // by sum instead of darkening.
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
        // first and count describe only the trimmed run, and offset records where this pixel's
        // weights start in the shared weights array.
        taps.first[size_t(i)] = lo + int(begin);
        taps.count[size_t(i)] = int(end - begin);
        taps.offset[size_t(i)] = int(taps.weights.size());
        // Integer weights that sum exactly to one; the rounding error goes
        // to the largest weight so flat areas stay exactly flat.
        int total = 0;
        size_t largest = begin;
        for (size_t k = begin; k < end; ++k) {
            // For example, two equal weights give 8192 each and need no correction. Three equal
            // thirds give 5461 each, a total of 16383, so the first of them (the largest, by the
            // strict comparison) gets the missing 1.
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

// pending_ of a target row already turned into pixels.
constexpr int kEmitted = -1;

// Adding half of one before the 14-bit shift rounds to the nearest value, and the clamp keeps the
// result a byte.
inline uchar clampToByte(int v) { return uchar(std::clamp((v + kWeightOne / 2) >> kWeightBits, 0, 255)); }

}  // namespace

StreamingResampler::StreamingResampler() = default;
StreamingResampler::~StreamingResampler() = default;

bool StreamingResampler::start(QSize source, QSize target, Rows rows, QRgb flattenColour)
{
    // failed_ is set first, so every early return leaves putRow and finish doing nothing.
    failed_ = true;
    if (source.isEmpty() || target.isEmpty() || qint64(target.width()) * target.height() > kMaxImagePixels)
        return false;
    source_ = source;
    target_ = target;
    rows_ = rows;
    try {
        const bool opaque = rows == Rows::Opaque || rows == Rows::Flattened;
        // Rows with alpha are summed premultiplied and converted to ARGB32 only at finish. Opaque
        // and flattened rows are written straight as RGB32.
        result_ = QImage(target, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
        if (result_.isNull())
            return false;
        across_ = linearTaps(source.width(), target.width());
        // Only the horizontal taps are kept. The vertical ones are turned into feeds and then
        // dropped.
        buildFeeds(linearTaps(source.height(), target.height()));
        put_.assign(size_t(source.height()), false);
        rowsPut_ = 0;
        acrossRow_.assign(accumulatorLength(), 0);
        sums_.clear();
        sums_.resize(size_t(target.height()));
        spare_.clear();
        allocatedAccumulators_ = 0;
        // prepared_ is needed only for the row kinds whose pixels are rewritten before filtering.
        if (rows == Rows::Straight || rows == Rows::Flattened)
            prepared_.assign(size_t(source.width()), 0);
        flattener_.reset();
        if (rows == Rows::Flattened)
            flattener_ = std::make_unique<RowFlattener>(source.width(), flattenColour);
        // Clearing the cache makes the next uniform row be resampled for this start's sizes.
        uniformAcross_.clear();
    } catch (const std::bad_alloc &) {
        return false;
    }
    failed_ = false;
    return true;
}

void StreamingResampler::buildFeeds(const ResampleTaps &vertical)
{
    // Turned around: from "target row i reads these source rows" to "source
    // row y feeds these target rows", counted first so it is one array.
    const int targetRows = target_.height();
    // There is one slot per source row plus one, and counts go into slot y + 1 so the prefix sum
    // below turns them into start offsets. For example, source rows feeding 2, 1 and 3 target rows
    // give 0,2,1,3, and after the sum 0,2,3,6.
    feedsBegin_.assign(size_t(source_.height()) + 1, 0);
    pending_.assign(size_t(targetRows), 0);
    for (int i = 0; i < targetRows; ++i) {
        const int *weights = vertical.weights.data() + vertical.offset[size_t(i)];
        for (int k = 0; k < vertical.count[size_t(i)]; ++k) {
            if (weights[k] != 0) {
                ++feedsBegin_[size_t(vertical.first[size_t(i)] + k) + 1];
                // pending_ counts each target row's nonzero taps, which is how many source rows
                // must arrive before it can be written.
                ++pending_[size_t(i)];
            }
        }
    }
    for (size_t y = 1; y < feedsBegin_.size(); ++y)
        feedsBegin_[y] += feedsBegin_[y - 1];
    feeds_.resize(size_t(feedsBegin_.back()));
    // next is a write cursor per source row, starting at its begin offset. Within each source row,
    // feeds end up in target-row order.
    std::vector<int> next(feedsBegin_.begin(), feedsBegin_.end() - 1);
    for (int i = 0; i < targetRows; ++i) {
        const int *weights = vertical.weights.data() + vertical.offset[size_t(i)];
        for (int k = 0; k < vertical.count[size_t(i)]; ++k) {
            if (weights[k] != 0)
                feeds_[size_t(next[size_t(vertical.first[size_t(i)] + k)]++)] = {i, weights[k]};
        }
    }
}

const QRgb *StreamingResampler::prepare(const QRgb *pixels)
{
    switch (rows_) {
    case Rows::Opaque:
    case Rows::Premultiplied:
        return pixels;
    // Straight alpha is premultiplied before filtering so that each colour is weighted by its
    // opacity.
    case Rows::Straight:
        // The same arithmetic as QImage's conversion to premultiplied.
        for (size_t x = 0; x < prepared_.size(); ++x)
            prepared_[x] = qPremultiply(pixels[x]);
        return prepared_.data();
    case Rows::Flattened:
        flattener_->flatten(pixels, prepared_.data());
        return prepared_.data();
    }
    return pixels;
}

void StreamingResampler::resampleAcross(const QRgb *pixels)
{
    const auto *src = reinterpret_cast<const uchar *>(prepare(pixels));
    uchar *dst = acrossRow_.data();
    const int *first = across_.first.data();
    const int *count = across_.count.data();
    const int *offset = across_.offset.data();
    const int *allWeights = across_.weights.data();
    for (int x = 0; x < target_.width(); ++x) {
        const int *weights = allWeights + offset[x];
        // Each pixel is four bytes summed channel by channel in memory order, so one loop serves
        // every row kind.
        const uchar *s = src + size_t(first[x]) * 4;
        int c0 = 0, c1 = 0, c2 = 0, c3 = 0;
        for (int k = 0; k < count[x]; ++k, s += 4) {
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
}

int *StreamingResampler::accumulator(int targetRow)
{
    std::vector<int> &sums = sums_[size_t(targetRow)];
    // A target row's sums are made on its first feed, reusing an emitted row's buffer when there
    // is one. allocatedAccumulators_ counts only fresh buffers, for accumulatorBytes().
    if (sums.empty()) {
        if (!spare_.empty()) {
            sums = std::move(spare_.back());
            spare_.pop_back();
            std::fill(sums.begin(), sums.end(), 0);
        } else {
            sums.assign(accumulatorLength(), 0);
            ++allocatedAccumulators_;
        }
    }
    return sums.data();
}

void StreamingResampler::emitRow(int targetRow)
{
    const int *sums = accumulator(targetRow);
    auto *dst = result_.scanLine(targetRow);
    const size_t length = accumulatorLength();
    for (size_t i = 0; i < length; ++i)
        dst[i] = clampToByte(sums[i]);
    if (rows_ == Rows::Opaque || rows_ == Rows::Flattened) {
        // RGB32 wants an opaque alpha byte whatever the filter made of it.
        auto *px = reinterpret_cast<QRgb *>(dst);
        for (int x = 0; x < target_.width(); ++x)
            px[x] |= 0xff000000u;
    }
    // The buffer goes to spare_ for reuse. Marking the row kEmitted makes finish() skip it, and
    // its pending_ can no longer reach zero.
    spare_.push_back(std::move(sums_[size_t(targetRow)]));
    sums_[size_t(targetRow)] = {};
    pending_[size_t(targetRow)] = kEmitted;
}

void StreamingResampler::addAcrossRow(int y, const uchar *across)
{
    const size_t length = accumulatorLength();
    // Only target rows with a nonzero weight for y are visited. A target row whose last awaited
    // source row this is gets written at once.
    for (int f = feedsBegin_[size_t(y)]; f < feedsBegin_[size_t(y) + 1]; ++f) {
        const Feed feed = feeds_[size_t(f)];
        int *sums = accumulator(feed.targetRow);
        const int weight = feed.weight;
        for (size_t i = 0; i < length; ++i)
            sums[i] += across[i] * weight;
        if (--pending_[size_t(feed.targetRow)] == 0)
            emitRow(feed.targetRow);
    }
}

void StreamingResampler::putRow(int y, const QRgb *pixels)
{
    // Rows that are out of range, repeated, or come after a failure are dropped before put_ is
    // indexed; put_ may be empty after a failed start.
    if (failed_ || y < 0 || y >= source_.height() || put_[size_t(y)])
        return;
    put_[size_t(y)] = true;
    ++rowsPut_;
    try {
        resampleAcross(pixels);
        addAcrossRow(y, acrossRow_.data());
    } catch (const std::bad_alloc &) {
        // Readers call this from inside decoding libraries; nothing may
        // escape. The result is lost, and finish() says so.
        failed_ = true;
    }
}

void StreamingResampler::putUniformRow(int y, QRgb colour)
{
    if (failed_ || y < 0 || y >= source_.height() || put_[size_t(y)])
        return;
    put_[size_t(y)] = true;
    ++rowsPut_;
    try {
        // The across-resampled row is cached by colour, so a run of rows in one colour costs one
        // horizontal pass. A new colour replaces the cache.
        if (uniformAcross_.empty() || colour != uniformColour_) {
            const std::vector<QRgb> row(size_t(source_.width()), colour);
            resampleAcross(row.data());
            // This is a copy, because the next putRow overwrites acrossRow_.
            uniformAcross_ = acrossRow_;
            uniformColour_ = colour;
        }
        addAcrossRow(y, uniformAcross_.data());
    } catch (const std::bad_alloc &) {
        failed_ = true;
    }
}

QImage StreamingResampler::finish(QRgb background)
{
    if (failed_)
        return {};
    // Setting this first makes any second call return a null image.
    failed_ = true;  // once only
    try {
        // Every row never put is the same background row: resample it across
        // once, and add it to each target row with the summed weight of the
        // rows it stands for. Integer sums make that exactly the same as
        // adding it row by row.
        if (rowsPut_ < source_.height()) {
            // For example, missing source rows 4 and 5 feeding target row 1 with 3000 and 2000
            // give it the background once at 5000. That equals adding the row twice, since integer
            // products distribute.
            std::vector<int> missingWeight(size_t(target_.height()), 0);
            for (int y = 0; y < source_.height(); ++y) {
                if (put_[size_t(y)])
                    continue;
                for (int f = feedsBegin_[size_t(y)]; f < feedsBegin_[size_t(y) + 1]; ++f)
                    missingWeight[size_t(feeds_[size_t(f)].targetRow)] += feeds_[size_t(f)].weight;
            }
            const std::vector<QRgb> backgroundRow(size_t(source_.width()), background);
            resampleAcross(backgroundRow.data());
            const uchar *across = acrossRow_.data();
            const size_t length = accumulatorLength();
            for (int i = 0; i < target_.height(); ++i) {
                const int weight = missingWeight[size_t(i)];
                if (weight == 0)
                    continue;
                int *sums = accumulator(i);
                for (size_t k = 0; k < length; ++k)
                    sums[k] += across[k] * weight;
            }
        }
        // Rows still pending were waiting on missing source rows. They are complete now and are
        // written out.
        for (int i = 0; i < target_.height(); ++i) {
            if (pending_[size_t(i)] != kEmitted)
                emitRow(i);
        }
    } catch (const std::bad_alloc &) {
        return {};
    }
    // All sums buffers, live and spare, are released before returning.
    sums_ = {};
    spare_ = {};
    QImage result = std::move(result_);
    result_ = QImage();
    if (rows_ == Rows::Opaque || rows_ == Rows::Flattened)
        return result;
    // Premultiplied sums go back to straight ARGB32 for the results that keep alpha.
    return result.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace orlin::imageio
