#pragma once

// Sequential reading of a byte range of a source through one bounded
// buffer, for decoders that walk a compressed stream a byte at a time (BMP
// run-length data, PCX lines). The source is read one chunk at a time as
// the decoder gets there, so a stream that claims to run to the end of a
// huge file costs no more than the chunks actually decoded, and the buffer
// is never larger than a chunk or the range, whatever a header says.

#include "ByteSource.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace orlin::imageio::detail {

class BufferedByteReader {
public:
    static constexpr qint64 kChunkSize = qint64(64) << 10;

    // Reads [begin, end) of source; the range is clipped to the source.
    BufferedByteReader(ByteSource &source, qint64 begin, qint64 end)
        : source_(source),
          begin_(std::clamp<qint64>(begin, 0, source.size())),
          end_(std::clamp<qint64>(end, begin_, source.size())),
          bufferStart_(begin_)
    {}

    BufferedByteReader(const BufferedByteReader &) = delete;
    BufferedByteReader &operator=(const BufferedByteReader &) = delete;

    qint64 pos() const { return bufferStart_ + (cur_ - buffer_.data()); }
    qint64 remaining() const { return end_ - pos(); }

    // The next byte; false at the end of the range.
    bool next(uchar &b)
    {
        if (cur_ == lim_ && !refill())
            return false;
        b = *cur_++;
        return true;
    }

    // Exactly n bytes into dst, or false with nothing consumed when fewer remain.
    bool take(uchar *dst, qint64 n)
    {
        if (n > remaining())
            return false;
        while (n > 0) {
            if (cur_ == lim_ && !refill())
                return false;
            const qint64 k = std::min<qint64>(n, lim_ - cur_);
            std::memcpy(dst, cur_, size_t(k));
            cur_ += k;
            dst += k;
            n -= k;
        }
        return true;
    }

    // Moves forward up to n bytes.
    void skip(qint64 n)
    {
        n = std::clamp<qint64>(n, 0, remaining());
        if (n <= lim_ - cur_) {
            cur_ += n;
            return;
        }
        bufferStart_ = pos() + n;
        cur_ = lim_ = buffer_.data();
    }

private:
    bool refill()
    {
        const qint64 at = pos();
        if (at >= end_)
            return false;
        if (buffer_.empty())
            buffer_.resize(size_t(std::min(kChunkSize, end_ - begin_)));
        const qint64 want = std::min<qint64>(qint64(buffer_.size()), end_ - at);
        const qint64 got = source_.readInto(at, buffer_.data(), want);
        bufferStart_ = at;
        cur_ = buffer_.data();
        lim_ = cur_ + std::max<qint64>(got, 0);
        // A source that fails partway ends the range there.
        if (got < want)
            end_ = at + std::max<qint64>(got, 0);
        return got > 0;
    }

    ByteSource &source_;
    qint64 begin_;
    qint64 end_;
    std::vector<uchar> buffer_;
    qint64 bufferStart_;
    const uchar *cur_ = nullptr;
    const uchar *lim_ = nullptr;
};

}  // namespace orlin::imageio::detail
