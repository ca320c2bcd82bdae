#pragma once

// resampleLinear's filter fed one source row at a time, in any order, so a
// large picture is never held whole. The filter is separable: each source
// row is resampled across into an 8-bit row of the target width, and that
// row is added, with its integer weight, to the sums of every target row
// whose vertical taps include it. Integer sums do not care about order, so
// rows may come bottom-up, interlaced or shuffled and the result is the
// same to the bit as resampling the whole image at once. A target row is
// turned into pixels as soon as the last source row it reads has come, so
// rows fed top to bottom keep only a few sums alive at a time.

#include <QImage>
#include <QSize>

#include <cstddef>
#include <memory>
#include <vector>

namespace orlin::imageio {

class RowFlattener;

namespace detail {

// For each output pixel along one axis: the first source pixel it reads and
// the integer weights of the source pixels from there on.
struct ResampleTaps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<int> offset;   // where output pixel i's count[i] weights start
    std::vector<int> weights;  // in units of 1 << 14, summing exactly to one per pixel
};

}  // namespace detail

class StreamingResampler {
public:
    // What the rows hold, and so what the result is.
    enum class Rows {
        Opaque,         // RGB32; the alpha byte is ignored. Result Format_RGB32.
        Premultiplied,  // ARGB32_Premultiplied. Result Format_ARGB32.
        Straight,       // ARGB32, not premultiplied. Result Format_ARGB32.
        Flattened,      // ARGB32 laid onto flattenColour as flattenOnto() does. Result Format_RGB32.
    };

    StreamingResampler();
    ~StreamingResampler();
    StreamingResampler(const StreamingResampler &) = delete;
    StreamingResampler &operator=(const StreamingResampler &) = delete;

    // Prepares for rows of source size to resample into target. False when a
    // size is empty, the target exceeds kMaxImagePixels or memory runs out.
    bool start(QSize source, QSize target, Rows rows, QRgb flattenColour = 0);

    // Row y of source.width() pixels. A row given twice keeps its first
    // delivery; a y outside the source is ignored.
    void putRow(int y, const QRgb *pixels);
    // The same as putRow with a row all of colour, resampled across once
    // for any number of such rows.
    void putUniformRow(int y, QRgb colour);

    int rowsPut() const { return rowsPut_; }

    // The result, rows never put counting as background. Null when start()
    // failed or was never called, or memory ran out on the way. Once only.
    QImage finish(QRgb background);

    // Bytes held for the sums of target rows: at most four ints per target
    // pixel whatever the source height, and only a few rows' worth when the
    // rows come in order.
    std::size_t accumulatorBytes() const { return allocatedAccumulators_ * accumulatorLength() * sizeof(int); }

private:
    // Which target row a source row feeds, and with what weight.
    struct Feed {
        int targetRow;
        int weight;
    };

    std::size_t accumulatorLength() const { return std::size_t(target_.width()) * 4; }
    const QRgb *prepare(const QRgb *pixels);
    void resampleAcross(const QRgb *pixels);
    void addAcrossRow(int y, const uchar *across);
    int *accumulator(int targetRow);
    void emitRow(int targetRow);
    void buildFeeds(const detail::ResampleTaps &vertical);

    QSize source_;
    QSize target_;
    Rows rows_ = Rows::Opaque;
    bool failed_ = true;

    detail::ResampleTaps across_;
    // Source row y feeds feeds_[feedsBegin_[y]] .. feeds_[feedsBegin_[y + 1]],
    // zero weights left out.
    std::vector<int> feedsBegin_;
    std::vector<Feed> feeds_;
    std::vector<int> pending_;  // per target row: source rows it still waits for

    std::vector<bool> put_;
    int rowsPut_ = 0;

    std::vector<QRgb> prepared_;      // one source row after premultiplying or flattening
    std::vector<uchar> acrossRow_;    // one source row resampled across, 8 bits a channel
    std::vector<uchar> uniformAcross_;  // a row of uniformColour_ resampled across; empty until needed
    QRgb uniformColour_ = 0;
    std::vector<std::vector<int>> sums_;   // per target row; empty until fed, freed when emitted
    std::vector<std::vector<int>> spare_;  // emitted rows' sums, reused
    std::size_t allocatedAccumulators_ = 0;
    std::unique_ptr<RowFlattener> flattener_;
    QImage result_;
};

}  // namespace orlin::imageio
