#include "BmpDecoding.h"

#include "BufferedByteReader.h"
#include "PixelConversions.h"
#include "ReaderSupport.h"

#include <algorithm>
#include <array>
#include <vector>

namespace orlin::imageio::detail {

namespace {

// RLE4, RLE8 and OS/2 RLE24. Runs are clipped at the right edge; pixels the
// stream skips (delta, early end of line or bitmap) keep the background.
//
// The stream is read a chunk at a time and one row is kept: a row goes to
// the sink when the stream leaves it, and only when it holds a decoded
// pixel, so rows the stream skips cost nothing (the sink fills them). Work
// and memory follow the pixels decoded, never a declared size alone.
class RleDecoder {
public:
    RleDecoder(ByteSource &source, const BmpLayout &layout, const LoadOptions &options, RowSink &sink,
               ProgressReporter &progress)
        : in_(source, layout.bitsOffset, source.size()),
          layout_(layout),
          options_(options),
          sink_(sink),
          progress_(progress)
    {}

    enum class Outcome { Complete, Truncated, NothingDecoded, Cancelled, SinkRefused };

    Outcome run()
    {
        Outcome outcome = decodeStream();
        if (outcome == Outcome::Cancelled || refused_)
            return refused_ ? Outcome::SinkRefused : outcome;
        // What the stream decoded of its last row, also when it broke off there.
        flushRow();
        // A stream that ends the bitmap before any pixel gives a picture of background.
        if (outcome == Outcome::Complete && !startSink())
            return Outcome::SinkRefused;
        return outcome;
    }

private:
    Outcome decodeStream()
    {
        uchar op[2];
        while (row_ < layout_.height) {
            // One look per opcode: a relaxed load costs less than the
            // bookkeeping to look once per row.
            if (options_.cancelled())
                return Outcome::Cancelled;
            if (!in_.take(op, 2))
                return endOfData();
            const uchar count = op[0];
            const uchar code = op[1];
            if (count > 0) {
                if (!encodedRun(count, code))
                    return endOfData();
            } else if (code == 0) {  // end of line
                nextRow(1);
                x_ = 0;
            } else if (code == 1) {  // end of bitmap
                return Outcome::Complete;
            } else if (code == 2) {  // delta: move right and up
                if (!in_.take(op, 2))
                    return endOfData();
                x_ += op[0];
                if (op[1] > 0)
                    nextRow(op[1]);
            } else if (!absoluteRun(code)) {
                return endOfData();
            }
            if (refused_)
                return Outcome::SinkRefused;
        }
        return Outcome::Complete;
    }

    Outcome endOfData() const
    {
        // A stream that stops right after its last pixel lacks only the end marker.
        if (row_ == layout_.height - 1 && x_ >= layout_.width)
            return Outcome::Complete;
        return anyPixel_ ? Outcome::Truncated : Outcome::NothingDecoded;
    }

    bool startSink()
    {
        if (!started_) {
            started_ = true;
            const QSize size(int(layout_.width), int(layout_.height));
            refused_ = !sink_.start(size, size, false);
        }
        return !refused_;
    }

    // The row buffer, ready for pixels; false when the sink refused the image.
    bool readyRow()
    {
        if (!startSink())
            return false;
        if (line_.empty())
            line_.assign(size_t(layout_.width), options_.background);
        return true;
    }

    void flushRow()
    {
        if (dirtyEnd_ <= dirtyBegin_)
            return;
        if (row_ < layout_.height)
            sink_.putRow(imageRow(layout_, row_), line_.data());
        std::fill(line_.begin() + dirtyBegin_, line_.begin() + dirtyEnd_, options_.background);
        dirtyBegin_ = dirtyEnd_ = 0;
    }

    void nextRow(int rows)
    {
        flushRow();
        row_ += rows;
        progress_.report(std::min(row_, layout_.height), layout_.height);
    }

    // The pixels of a run that fall inside the row: [x_, x_ + n) clipped, or
    // an empty span when none do or the sink refused.
    QRgb *span(qint64 n, qint64 &visible)
    {
        visible = std::clamp<qint64>(layout_.width - x_, 0, n);
        if (visible == 0 || !readyRow()) {
            visible = 0;
            return nullptr;
        }
        if (dirtyEnd_ == dirtyBegin_)
            dirtyBegin_ = x_;
        dirtyEnd_ = x_ + visible;
        anyPixel_ = true;
        return line_.data() + x_;
    }

    bool encodedRun(int count, uchar code)
    {
        QRgb colour[2];
        switch (layout_.encoding) {
        case PixelEncoding::Rle8: colour[0] = colour[1] = layout_.palette[code]; break;
        case PixelEncoding::Rle4:
            colour[0] = layout_.palette[code >> 4];
            colour[1] = layout_.palette[code & 0x0F];
            break;
        default: {
            // RLE24: the count is followed by one BGR triple, whose blue
            // byte was read as the code.
            uchar bgr[3] = {code, 0, 0};
            if (!in_.take(bgr + 1, 2))
                return false;
            colour[0] = colour[1] = fromBgr(bgr);
            break;
        }
        }
        qint64 visible = 0;
        if (QRgb *dst = span(count, visible)) {
            for (qint64 i = 0; i < visible; ++i)
                dst[i] = colour[i % 2];
        }
        x_ += count;
        return true;
    }

    bool absoluteRun(int count)
    {
        qint64 dataBytes = count;
        if (layout_.encoding == PixelEncoding::Rle4)
            dataBytes = (count + 1) / 2;
        else if (layout_.encoding == PixelEncoding::Rle24)
            dataBytes = qint64(count) * 3;
        std::array<uchar, 255 * 3> src;
        if (!in_.take(src.data(), dataBytes))
            return false;
        in_.skip(dataBytes & 1);  // absolute runs end on a 16-bit boundary
        qint64 visible = 0;
        if (QRgb *dst = span(count, visible)) {
            for (qint64 i = 0; i < visible; ++i) {
                switch (layout_.encoding) {
                case PixelEncoding::Rle8: dst[i] = layout_.palette[src[i]]; break;
                case PixelEncoding::Rle4:
                    dst[i] = layout_.palette[i % 2 == 0 ? src[i / 2] >> 4 : src[i / 2] & 0x0F];
                    break;
                default: dst[i] = fromBgr(src.data() + 3 * i); break;
                }
            }
        }
        x_ += count;
        return true;
    }

    BufferedByteReader in_;
    const BmpLayout &layout_;
    const LoadOptions &options_;
    RowSink &sink_;
    ProgressReporter &progress_;
    std::vector<QRgb> line_;
    qint64 dirtyBegin_ = 0;  // the part of line_ that holds decoded pixels
    qint64 dirtyEnd_ = 0;
    qint64 row_ = 0;  // stored row
    qint64 x_ = 0;
    bool anyPixel_ = false;
    bool started_ = false;
    bool refused_ = false;
};

}  // namespace

LoadResult decodeRle(ByteSource &source, const BmpLayout &layout, const LoadOptions &options, RowSink &sink)
{
    const QSize fullSize(int(layout.width), int(layout.height));
    if (layout.bitsOffset + 2 > source.size())
        return failed(QStringLiteral("no pixel data"), fullSize);

    ProgressReporter progress(options.progress);
    switch (RleDecoder(source, layout, options, sink, progress).run()) {
    case RleDecoder::Outcome::Complete: progress.finish(); return rowsResult(LoadStatus::Ok, fullSize);
    case RleDecoder::Outcome::Truncated: return rowsResult(LoadStatus::Partial, fullSize, QStringLiteral("compressed data ends early"));
    case RleDecoder::Outcome::Cancelled: return cancelledLoad(fullSize);
    case RleDecoder::Outcome::SinkRefused: return failed(QStringLiteral("image too large"), fullSize);
    case RleDecoder::Outcome::NothingDecoded: break;
    }
    return failed(QStringLiteral("no pixel data"), fullSize);
}

}  // namespace orlin::imageio::detail
