#include "BmpDecoding.h"

#include "PixelConversions.h"
#include "ReaderSupport.h"

#include <algorithm>

namespace orlin::imageio::detail {

namespace {

// RLE4, RLE8 and OS/2 RLE24. Runs are clipped at the right edge; pixels the
// stream skips (delta, early end of line or bitmap) keep the background.
class RleDecoder {
public:
    RleDecoder(const QByteArray &file, const BmpLayout &layout, QImage &image, const LoadOptions &options,
               ProgressReporter &progress)
        : bytes_(reinterpret_cast<const uchar *>(file.constData())),
          size_(file.size()),
          pos_(layout.bitsOffset),
          layout_(layout),
          image_(image),
          options_(options),
          progress_(progress)
    {}

    enum class Outcome { Complete, Truncated, NothingDecoded, Cancelled };

    Outcome run()
    {
        while (row_ < layout_.height) {
            // One look per opcode: a relaxed load costs less than the
            // bookkeeping to look once per row.
            if (options_.cancelled())
                return Outcome::Cancelled;
            if (!has(2))
                return endOfData();
            const uchar count = bytes_[pos_];
            const uchar code = bytes_[pos_ + 1];
            pos_ += 2;
            if (count > 0) {
                if (!encodedRun(count, code))
                    return endOfData();
                continue;
            }
            switch (code) {
            case 0:  // end of line
                nextRow(1);
                x_ = 0;
                break;
            case 1:  // end of bitmap
                return Outcome::Complete;
            case 2:  // delta: move right and up
                if (!has(2))
                    return endOfData();
                x_ += bytes_[pos_];
                nextRow(bytes_[pos_ + 1]);
                pos_ += 2;
                break;
            default:
                if (!absoluteRun(code))
                    return endOfData();
                break;
            }
        }
        return Outcome::Complete;
    }

private:
    bool has(qint64 n) const { return pos_ + n <= size_; }

    Outcome endOfData() const
    {
        // A stream that stops right after its last pixel lacks only the end marker.
        if (row_ == layout_.height - 1 && x_ >= layout_.width)
            return Outcome::Complete;
        return anyPixel_ ? Outcome::Truncated : Outcome::NothingDecoded;
    }

    void nextRow(int rows)
    {
        row_ += rows;
        progress_.report(std::min(row_, layout_.height), layout_.height);
    }

    void put(QRgb colour)
    {
        if (x_ < layout_.width && row_ < layout_.height) {
            reinterpret_cast<QRgb *>(image_.scanLine(imageRow(layout_, row_)))[x_] = colour;
            anyPixel_ = true;
        }
        ++x_;
    }

    bool encodedRun(int count, uchar code)
    {
        switch (layout_.encoding) {
        case PixelEncoding::Rle8:
            for (int i = 0; i < count; ++i)
                put(layout_.palette[code]);
            return true;
        case PixelEncoding::Rle4:
            for (int i = 0; i < count; ++i)
                put(layout_.palette[i % 2 == 0 ? code >> 4 : code & 0x0F]);
            return true;
        default: {
            // RLE24: the count is followed by one BGR triple, whose blue
            // byte was read as the code.
            if (!has(2))
                return false;
            const QRgb colour = fromBgr(bytes_ + pos_ - 1);
            pos_ += 2;
            for (int i = 0; i < count; ++i)
                put(colour);
            return true;
        }
        }
    }

    bool absoluteRun(int count)
    {
        qint64 dataBytes = count;
        if (layout_.encoding == PixelEncoding::Rle4)
            dataBytes = (count + 1) / 2;
        else if (layout_.encoding == PixelEncoding::Rle24)
            dataBytes = qint64(count) * 3;
        if (!has(dataBytes))
            return false;
        const uchar *src = bytes_ + pos_;
        for (int i = 0; i < count; ++i) {
            switch (layout_.encoding) {
            case PixelEncoding::Rle8: put(layout_.palette[src[i]]); break;
            case PixelEncoding::Rle4: put(layout_.palette[i % 2 == 0 ? src[i / 2] >> 4 : src[i / 2] & 0x0F]); break;
            default: put(fromBgr(src + 3 * i)); break;
            }
        }
        pos_ += dataBytes + (dataBytes & 1);  // absolute runs end on a 16-bit boundary
        return true;
    }

    const uchar *bytes_;
    qint64 size_;
    qint64 pos_;
    const BmpLayout &layout_;
    QImage &image_;
    const LoadOptions &options_;
    ProgressReporter &progress_;
    qint64 row_ = 0;
    qint64 x_ = 0;
    bool anyPixel_ = false;
};

}  // namespace

LoadResult decodeRle(const QByteArray &file, const BmpLayout &layout, const LoadOptions &options)
{
    const QSize fullSize(int(layout.width), int(layout.height));
    if (layout.bitsOffset + 2 > file.size())
        return failed(QStringLiteral("no pixel data"), fullSize);
    QImage image = allocateImage(fullSize.width(), fullSize.height(), QImage::Format_RGB32, options.background);
    if (image.isNull())
        return failed(QStringLiteral("image too large"), fullSize);

    ProgressReporter progress(options.progress);
    switch (RleDecoder(file, layout, image, options, progress).run()) {
    case RleDecoder::Outcome::Complete: progress.finish(); return ok(std::move(image), fullSize);
    case RleDecoder::Outcome::Truncated:
        return partial(std::move(image), fullSize, QStringLiteral("compressed data ends early"));
    case RleDecoder::Outcome::Cancelled: return cancelledLoad(fullSize);
    case RleDecoder::Outcome::NothingDecoded: break;
    }
    return failed(QStringLiteral("no pixel data"), fullSize);
}

}  // namespace orlin::imageio::detail
