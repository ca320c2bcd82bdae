// The resampling sink and resampleLinear stream rows through
// StreamingResampler. Both must give, to the bit, what resampling the whole
// collected image gives: the reference below is that whole-image two-pass
// resampler, kept here as it was written before rows were streamed.

#include "RowSink.h"
#include "StreamingResampler.h"
#include "Transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>
#include <set>
#include <string_view>
#include <vector>

using namespace orlin::imageio;

namespace {

// ---- The whole-image reference ------------------------------------------

struct Taps {
    // For each target index: the first source index it reads, how many source pixels it reads, and
    // where its weights begin in the flat weights vector. Each target's count of weights are
    // stored there contiguously.
    std::vector<int> first, count, weights, offset;
};

// Weights are fixed point with 14 fraction bits. After the correction in referenceTaps, each
// target's weights add up to exactly kWeightOne, which is 16384.
constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;

// Builds a tent (linear) filter for one axis. Enlarging uses a support of one source pixel, so
// each target blends its nearest neighbours. Shrinking widens the tent to scale pixels on each
// side. Example, 97 to 23: scale ≈ 4.217 and target 0 is centred at ≈ 2.109, so lo = 0 and hi =
// min(ceil(6.326), 97) = 7.
Taps referenceTaps(int sourceLength, int targetLength)
{
    Taps taps;
    taps.first.resize(size_t(targetLength));
    taps.count.resize(size_t(targetLength));
    taps.offset.resize(size_t(targetLength));
    const double scale = double(sourceLength) / targetLength;
    const double support = std::max(scale, 1.0);
    std::vector<double> w;
    for (int i = 0; i < targetLength; ++i) {
        // The centre of target pixel i, measured in source pixels.
        const double centre = (i + 0.5) * scale;
        int lo = std::max(int(std::floor(centre - support)), 0);
        int hi = std::min(int(std::ceil(centre + support)), sourceLength);
        w.clear();
        double sum = 0;
        for (int s = lo; s < hi; ++s) {
            // Distance from the source pixel's centre, in units of the support. The weight falls
            // linearly to zero at d = 1.
            const double d = std::abs((s + 0.5 - centre) / support);
            w.push_back(d < 1.0 ? 1.0 - d : 0.0);
            sum += w.back();
        }
        // If every weight came out zero, the target takes the single source pixel under its centre
        // at full weight.
        if (sum <= 0) {
            lo = std::clamp(int(centre), 0, sourceLength - 1);
            w.assign(1, 1.0);
            sum = 1.0;
        }
        // Zero weights at either end of the tent are trimmed, so first and count cover only the
        // pixels that contribute.
        size_t begin = 0, end = w.size();
        while (begin < end && w[begin] == 0)
            ++begin;
        while (end > begin && w[end - 1] == 0)
            --end;
        taps.first[size_t(i)] = lo + int(begin);
        taps.count[size_t(i)] = int(end - begin);
        taps.offset[size_t(i)] = int(taps.weights.size());
        int total = 0;
        size_t largest = begin;
        for (size_t k = begin; k < end; ++k) {
            // Each normalised weight is rounded on its own, so the quantised weights can total
            // slightly more or less than kWeightOne.
            const int q = int(std::lround(w[k] / sum * kWeightOne));
            taps.weights.push_back(q);
            total += q;
            if (w[k] > w[largest])
                largest = k;
        }
        // The rounding remainder goes to the largest weight, or to the first of equal largest
        // weights. The weights then add up to exactly kWeightOne, so a flat colour stays flat.
        taps.weights[size_t(taps.offset[size_t(i)]) + (largest - begin)] += kWeightOne - total;
    }
    return taps;
}

// Rounds a fixed-point sum to the nearest byte by adding half and shifting, then clamps it to
// 0..255. Example: 128 × 16384 = 2097152, and (2097152 + 8192) >> 14 = 128.
uchar toByte(int v) { return uchar(std::clamp((v + kWeightOne / 2) >> kWeightBits, 0, 255)); }

// Works in two passes. The horizontal pass builds a tw × sh image and rounds it to bytes; the
// vertical pass then reads that image. Images with alpha are filtered premultiplied, so clear
// pixels add no colour, and the result is converted back to ARGB32. The rounding between passes is
// part of what the streamed result must match bit for bit.
QImage referenceResample(const QImage &input, QSize size)
{
    const bool hasAlpha = input.hasAlphaChannel();
    const QImage::Format work = hasAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    const QImage source = input.convertToFormat(work);
    const int sh = source.height(), tw = size.width(), th = size.height();
    const Taps xTaps = referenceTaps(source.width(), tw);
    const Taps yTaps = referenceTaps(sh, th);
    QImage horizontal(tw, sh, work);
    QImage result(tw, th, work);
    for (int y = 0; y < sh; ++y) {
        const uchar *src = source.constScanLine(y);
        uchar *dst = horizontal.scanLine(y);
        for (int x = 0; x < tw; ++x) {
            // Each of the four bytes of a pixel is filtered on its own, including the alpha byte.
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int k = 0; k < xTaps.count[size_t(x)]; ++k)
                    sum += src[size_t(xTaps.first[size_t(x)] + k) * 4 + size_t(c)] *
                           xTaps.weights[size_t(xTaps.offset[size_t(x)] + k)];
                dst[x * 4 + c] = toByte(sum);
            }
        }
    }
    // The vertical pass treats each row as tw × 4 independent bytes, all sharing the taps of
    // target row y.
    for (int y = 0; y < th; ++y) {
        uchar *dst = result.scanLine(y);
        for (int i = 0; i < tw * 4; ++i) {
            int sum = 0;
            for (int k = 0; k < yTaps.count[size_t(y)]; ++k)
                sum += horizontal.constScanLine(yTaps.first[size_t(y)] + k)[i] *
                       yTaps.weights[size_t(yTaps.offset[size_t(y)] + k)];
            dst[i] = toByte(sum);
        }
        // RGB32 results have their top byte forced to opaque.
        if (!hasAlpha)
            for (int x = 0; x < tw; ++x)
                reinterpret_cast<QRgb *>(dst)[x] |= 0xff000000u;
    }
    return hasAlpha ? result.convertToFormat(QImage::Format_ARGB32) : result;
}

// The whole-image sink: collect, fill the rows never put, flatten, resample
// when the size differs.
QImage referenceSink(const QImage &rows, const std::set<int> &missing, QSize target, bool flatten, QRgb background)
{
    // Works on a copy. Rows never put are filled with background first, then the image is
    // flattened, and it is resampled only when the size differs from target.
    QImage image = rows;
    for (int y : missing)
        std::fill_n(reinterpret_cast<QRgb *>(image.scanLine(y)), image.width(), background);
    if (flatten)
        image = flattenOnto(image, background);
    return image.size() == target ? image : referenceResample(image, target);
}

// ---- Fixtures -----------------------------------------------------------

// Random pixels; with alpha a mix of clear, opaque and translucent pixels,
// and some rows wholly opaque (the flattener's shortcut). Every fifth row
// is all one colour, in turn two colours (put as uniform rows).
QImage noisyImage(int w, int h, bool alpha, unsigned seed)
{
    // Seeded, so the sink and the reference see the same pixels; each case passes its own seed.
    std::mt19937 random(seed);
    QImage image(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        // Every fifth row is one colour. With alpha, these rows alternate between a colour at
        // alpha 100 and one at alpha 0; without alpha, both colours are opaque.
        if (y % 5 == 3) {
            const QRgb uniform = (y / 5) % 2 ? qRgba(10, 200, 30, alpha ? 100 : 255) : qRgba(250, 5, 90, alpha ? 0 : 255);
            std::fill(line, line + w, uniform);
            continue;
        }
        // With alpha, only rows where y % 4 == 1 are wholly opaque.
        const bool opaqueRow = !alpha || y % 4 == 1;
        for (int x = 0; x < w; ++x) {
            const QRgb p = random();
            // A kind of 0 gives an opaque pixel, 1 a clear one, and 2 or 3 take their alpha from
            // the top byte of p.
            const int kind = int(random() % 4);
            const int a = opaqueRow || kind == 0 ? 255 : kind == 1 ? 0 : int(p >> 24);
            line[x] = (p & 0xffffffu) | (uint(a) << 24);
        }
    }
    return image;
}

enum class Order { TopDown, BottomUp, Shuffled, Duplicated };

// Lists the rows that are not missing, top-down. Duplicated keeps top-down order here, because
// throughSink sends the extra rows. Shuffling uses a fixed seed, so failures repeat.
std::vector<int> rowOrder(int h, Order order, const std::set<int> &missing)
{
    std::vector<int> ys;
    for (int y = 0; y < h; ++y)
        if (!missing.count(y))
            ys.push_back(y);
    if (order == Order::BottomUp)
        std::reverse(ys.begin(), ys.end());
    if (order == Order::Shuffled)
        std::shuffle(ys.begin(), ys.end(), std::mt19937(7));
    return ys;
}

// The image's rows through the sink loadImage() would make.
QImage throughSink(const QImage &image, const std::vector<int> &ys, QSize target, bool flatten, QRgb background,
                   bool duplicates)
{
    // resampleTo ignores the size it is given and always asks for target.
    LoadOptions options;
    options.resampleTo = [target](QSize) { return target; };
    options.flattenAlpha = flatten;
    options.background = background;
    const std::unique_ptr<RowSink> sink = makeRowSink(options);
    // The image size is passed as both sizes start takes. A refused start returns a null image,
    // which the test's ASSERT_FALSE then reports.
    if (!sink->start(image.size(), image.size(), image.hasAlphaChannel()))
        return {};
    // A filler row in a colour the image never uses. If it ever reached the result, the comparison
    // would fail.
    const std::vector<QRgb> other(size_t(image.width()), qRgba(1, 2, 3, 4));
    for (int y : ys) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        // Rows of a single colour go through putUniformRow: the uniform fifth rows, and every row
        // of a one-column image.
        if (std::all_of(line, line + image.width(), [&](QRgb p) { return p == line[0]; }))
            sink->putUniformRow(y, line[0], image.width());
        else
            sink->putRow(y, line);
        if (duplicates) {  // a second delivery and rows outside change nothing
            sink->putRow(y, other.data());
            sink->putRow(-1 - y, other.data());
            sink->putRow(image.height() + y, other.data());
        }
    }
    // rowsPut must count each row in range once, ignoring repeats and rows outside the image.
    EXPECT_EQ(sink->rowsPut(), int(ys.size()));
    // finish fills the rows never put with background.
    return sink->finish(background);
}

// Every third row and the last rows never come.
std::set<int> someRowsMissing(int h)
{
    // Every third row from row 0, plus the last fifth. For h = 48 that is 0, 3, …, 36 together
    // with rows 38 to 47.
    std::set<int> missing;
    for (int y = 0; y < h; y += 3)
        missing.insert(y);
    for (int y = h * 4 / 5; y < h; ++y)
        missing.insert(y);
    return missing;
}

}  // namespace

TEST(StreamingResample, SinkMatchesResamplingTheWholeImage)
{
    const QRgb background = qRgb(200, 30, 90);
    const struct Case {
        const char *name;
        QSize source, target;
        bool alpha, flatten, missing;
        Order order;
    } cases[] = {
        {"rgb shrink", {97, 61}, {23, 17}, false, false, false, Order::TopDown},
        {"rgb enlarge shuffled", {13, 7}, {40, 29}, false, false, false, Order::Shuffled},
        {"rgb one axis each way", {131, 113}, {29, 137}, false, false, false, Order::BottomUp},
        {"argb keep alpha", {90, 70}, {31, 23}, true, false, false, Order::TopDown},
        {"argb keep alpha bottom-up", {90, 70}, {31, 23}, true, false, false, Order::BottomUp},
        {"argb flatten shuffled", {90, 70}, {31, 23}, true, true, false, Order::Shuffled},
        {"rgb flatten is plain rgb", {50, 40}, {17, 13}, false, true, false, Order::TopDown},
        {"rgb missing rows", {64, 48}, {21, 16}, false, false, true, Order::Shuffled},
        {"argb keep alpha missing rows", {64, 48}, {21, 16}, true, false, true, Order::BottomUp},
        {"argb flatten missing rows", {64, 48}, {21, 16}, true, true, true, Order::TopDown},
        {"nothing put", {30, 20}, {7, 5}, true, false, true, Order::TopDown},
        {"one column", {1, 257}, {1, 13}, false, false, false, Order::Shuffled},
        {"one row", {251, 1}, {17, 1}, true, false, false, Order::TopDown},
        {"one pixel enlarged", {1, 1}, {7, 5}, true, true, false, Order::TopDown},
        {"prime sizes", {127, 109}, {37, 31}, true, false, true, Order::Shuffled},
        {"duplicates and rows outside", {60, 45}, {19, 11}, true, false, false, Order::Duplicated},
        {"same size rgb", {33, 21}, {33, 21}, false, false, true, Order::Shuffled},
        {"same size keep alpha", {33, 21}, {33, 21}, true, false, true, Order::BottomUp},
        {"same size flatten", {33, 21}, {33, 21}, true, true, true, Order::Shuffled},
    };
    // Each case gets the next seed, so cases with equal sizes still differ in their pixels.
    unsigned seed = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = noisyImage(c.source.width(), c.source.height(), c.alpha, seed++);
        std::set<int> missing = c.missing ? someRowsMissing(image.height()) : std::set<int>{};
        // "nothing put" marks every row missing. The sink receives no rows, and the expected image
        // is all background, resampled.
        if (std::string_view(c.name) == "nothing put")
            for (int y = 0; y < image.height(); ++y)
                missing.insert(y);
        const std::vector<int> ys = rowOrder(image.height(), c.order, missing);
        const QImage streamed =
            throughSink(image, ys, c.target, c.flatten, background, c.order == Order::Duplicated);
        const QImage expected = referenceSink(image, missing, c.target, c.flatten, background);
        ASSERT_FALSE(streamed.isNull());
        // The format is checked on its own line, so a format mismatch is reported by itself.
        EXPECT_EQ(streamed.format(), expected.format());
        EXPECT_EQ(streamed, expected);
    }
}

TEST(StreamingResample, ResampleLinearMatchesTheWholeImageResampler)
{
    const QImage argb = noisyImage(83, 59, true, 11);
    // An indexed image makes resampleLinear convert its input before filtering.
    QImage indexed = noisyImage(40, 30, false, 12).convertToFormat(QImage::Format_Indexed8);
    const struct {
        const char *name;
        QImage image;
        QSize size;
    } cases[] = {
        {"rgb32", noisyImage(83, 59, false, 10), {25, 19}},
        {"rgb32 same size", noisyImage(83, 59, false, 10), {83, 59}},
        {"argb32", argb, {25, 19}},
        {"argb32 same size", argb, {83, 59}},
        {"argb32 premultiplied", argb.convertToFormat(QImage::Format_ARGB32_Premultiplied), {31, 70}},
        {"rgba8888", argb.convertToFormat(QImage::Format_RGBA8888), {9, 9}},
        {"rgb888", noisyImage(41, 37, false, 13).convertToFormat(QImage::Format_RGB888), {80, 3}},
        {"indexed", indexed, {13, 11}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Every input format, including the cases with no size change, must equal the reference
        // bit for bit.
        const QImage r = resampleLinear(c.image, c.size);
        ASSERT_FALSE(r.isNull());
        EXPECT_EQ(r, referenceResample(c.image, c.size));
    }
}

// Rows with transparency are premultiplied one by one with qPremultiply;
// that must be QImage's own conversion for every channel value and alpha.
TEST(StreamingResample, RowPremultiplyIsQImagesConversion)
{
    // Each row is one alpha value and each column one channel value. Green and blue are derived
    // differently from v, so the three channels differ within a pixel.
    QImage all(256, 256, QImage::Format_ARGB32);
    for (int a = 0; a < 256; ++a)
        for (int v = 0; v < 256; ++v)
            all.setPixel(v, a, qRgba(v, 255 - v, v ^ 0x5a, a));
    const QImage converted = all.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int a = 0; a < 256; ++a) {
        const auto *src = reinterpret_cast<const QRgb *>(all.constScanLine(a));
        const auto *dst = reinterpret_cast<const QRgb *>(converted.constScanLine(a));
        for (int v = 0; v < 256; ++v)
            ASSERT_EQ(qPremultiply(src[v]), dst[v]) << v << " alpha " << a;
    }
}

// Flattening row by row lays every pixel as flattenOnto() lays the image.
TEST(StreamingResample, RowFlattenerMatchesFlattenOnto)
{
    QImage all(256, 256, QImage::Format_ARGB32);
    for (int a = 0; a < 256; ++a)
        for (int v = 0; v < 256; ++v)
            all.setPixel(v, a, qRgba(v, 255 - v, v ^ 0x5a, a));
    // A random image adds mixed rows and wholly opaque rows to the exhaustive grid.
    const QImage noisy = noisyImage(301, 40, true, 5);
    for (const QImage &image : {all, noisy}) {
        for (QRgb fill : {qRgb(255, 255, 255), qRgb(13, 140, 251)}) {
            const QImage expected = flattenOnto(image, fill);
            QImage rows(image.size(), QImage::Format_RGB32);
            // The flattener is built once for the image width and fill, then reused row after row
            // into an RGB32 image.
            RowFlattener flattener(image.width(), fill);
            for (int y = 0; y < image.height(); ++y)
                flattener.flatten(reinterpret_cast<const QRgb *>(image.constScanLine(y)),
                                  reinterpret_cast<QRgb *>(rows.scanLine(y)));
            EXPECT_EQ(rows, expected);
        }
    }
}

// The sums are sized by the target only: a source a million rows tall,
// fed in order, holds no more than a few target rows of them.
TEST(StreamingResample, MemoryDoesNotGrowWithTheSourceHeight)
{
    const QRgb colour = qRgb(10, 120, 230);
    const std::vector<QRgb> row(3, colour);
    // The bound on the sums is the same for both heights, so any growth with source height would
    // fail at a million rows.
    for (int height : {1000, 1000000}) {
        StreamingResampler resampler;
        // A 3-pixel-wide source shrunk to 2 × 2, with every row opaque.
        ASSERT_TRUE(resampler.start(QSize(3, height), QSize(2, 2), StreamingResampler::Rows::Opaque));
        for (int y = 0; y < height; ++y)
            resampler.putRow(y, row.data());
        // 2 × 2 target pixels × 4 channels of int: the sums may never exceed the whole target's
        // size.
        EXPECT_LE(resampler.accumulatorBytes(), std::size_t(2 * 2 * 4) * sizeof(int)) << height;
        const QImage r = resampler.finish(0);
        ASSERT_EQ(r.size(), QSize(2, 2));
        // A source of one colour must come out as that colour.
        EXPECT_EQ(r.pixel(1, 1), colour);
    }

    // Shrinking an ordinary picture fed top to bottom keeps a few rows of sums.
    StreamingResampler resampler;
    const QImage image = noisyImage(400, 3000, false, 3);
    ASSERT_TRUE(resampler.start(image.size(), QSize(40, 300), StreamingResampler::Rows::Opaque));
    for (int y = 0; y < image.height(); ++y)
        resampler.putRow(y, reinterpret_cast<const QRgb *>(image.constScanLine(y)));
    // At most four target rows of 40 pixels, 4 channels each, while 3000 rows stream through.
    EXPECT_LE(resampler.accumulatorBytes(), std::size_t(4 * 40 * 4) * sizeof(int));
    // The bounded memory must still give the reference result exactly.
    EXPECT_EQ(resampler.finish(0), referenceResample(image, QSize(40, 300)));
}

TEST(StreamingResample, RefusesWhatItCannotMake)
{
    StreamingResampler resampler;
    // Refused: a zero target width, a zero source height, and a 32768 × 32768 target. After only
    // failed starts, finish gives a null image.
    EXPECT_FALSE(resampler.start(QSize(10, 10), QSize(0, 5), StreamingResampler::Rows::Opaque));
    EXPECT_FALSE(resampler.start(QSize(10, 0), QSize(5, 5), StreamingResampler::Rows::Opaque));
    EXPECT_FALSE(resampler.start(QSize(10, 10), QSize(1 << 15, 1 << 15), StreamingResampler::Rows::Opaque));
    EXPECT_TRUE(resampler.finish(0).isNull());

    // A cancelled load's sink gives nothing.
    const std::atomic<bool> cancel{true};
    LoadOptions options;
    options.resampleTo = [](QSize) { return QSize(4, 4); };
    options.cancel = &cancel;
    const std::unique_ptr<RowSink> sink = makeRowSink(options);
    ASSERT_TRUE(sink->start(QSize(20, 20), QSize(20, 20), false));
    EXPECT_TRUE(sink->finish(0).isNull());
}
