#include "RawDataStream.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace orlin::imageio::detail {

RawDataStream::RawDataStream(ByteSource &source, qint64 windowBytes)
    : source_(source),
      window_(size_t(std::max<qint64>(windowBytes, 64)))
{}

void RawDataStream::setCancel(const std::atomic<bool> *cancel, std::function<void()> onCancel)
{
    cancel_ = cancel;
    onCancel_ = std::move(onCancel);
}

bool RawDataStream::stopped()
{
    if (!cancelled_ && cancel_ && cancel_->load(std::memory_order_relaxed)) {
        cancelled_ = true;
        if (onCancel_)
            onCancel_();
    }
    return cancelled_;
}

// Windows start at multiples of their size: LibRaw's parsers seek back and
// forth among nearby tags, and aligned windows serve those from one read.
bool RawDataStream::fillWindow()
{
    const qint64 size = qint64(window_.size());
    windowStart_ = pos_ - pos_ % size;
    windowLength_ = 0;
    if (stopped() || pos_ >= source_.size())
        return false;
    windowLength_ = std::max<qint64>(0, source_.readInto(windowStart_, window_.data(), size));
    return pos_ < windowStart_ + windowLength_;
}

int RawDataStream::read(void *ptr, size_t size, size_t nmemb)
{
    if (size == 0 || nmemb == 0)
        return 0;
    // As fread: whole items only, and never more than an int counts.
    const size_t items = std::min<size_t>(nmemb, size_t(INT_MAX));
    if (items > size_t(LLONG_MAX) / size)
        return 0;
    qint64 wanted = qint64(items * size);
    auto *out = static_cast<char *>(ptr);
    qint64 copied = 0;
    while (wanted > 0) {
        if (pos_ < windowStart_ || pos_ >= windowStart_ + windowLength_) {
            if (wanted >= qint64(window_.size())) {
                // Large reads skip the window.
                if (stopped())
                    break;
                const qint64 got = std::max<qint64>(0, source_.readInto(pos_, out + copied, wanted));
                pos_ += got;
                copied += got;
                break;
            }
            if (!fillWindow())
                break;
        }
        const qint64 available = windowStart_ + windowLength_ - pos_;
        const qint64 take = std::min(available, wanted);
        std::memcpy(out + copied, window_.data() + (pos_ - windowStart_), size_t(take));
        pos_ += take;
        copied += take;
        wanted -= take;
    }
    return int(qint64(copied) / qint64(size));
}

// Like LibRaw's own streams: the position stays within the data.
int RawDataStream::seek(INT64 offset, int whence)
{
    qint64 base = 0;
    if (whence == SEEK_CUR)
        base = pos_;
    else if (whence == SEEK_END)
        base = source_.size();
    else if (whence != SEEK_SET)
        return 0;
    const qint64 target = offset > 0 && base > LLONG_MAX - offset ? LLONG_MAX : base + offset;
    pos_ = std::clamp<qint64>(target, 0, source_.size());
    return 0;
}

int RawDataStream::get_char()
{
    if (pos_ < windowStart_ || pos_ >= windowStart_ + windowLength_) {
        if (!fillWindow())
            return -1;
    }
    return uchar(window_[size_t(pos_++ - windowStart_)]);
}

// As fgets: up to size - 1 characters, through the first newline.
char *RawDataStream::gets(char *str, int size)
{
    if (size <= 0)
        return nullptr;
    int n = 0;
    while (n < size - 1) {
        const int c = get_char();
        if (c < 0)
            break;
        str[n++] = char(c);
        if (c == '\n')
            break;
    }
    str[n] = '\0';
    return n > 0 ? str : nullptr;
}

// As fscanf with one conversion, over the next few characters: LibRaw reads
// single numbers this way.
int RawDataStream::scanf_one(const char *format, void *value)
{
    constexpr int kLongestField = 32;
    char text[kLongestField + 1] = {};
    const qint64 start = pos_;
    const int got = read(text, 1, kLongestField);
    pos_ = start;
    if (got <= 0)
        return -1;
    text[got] = '\0';
    int consumed = 0;
    const std::string withLength = std::string(format) + "%n";
    const int converted = std::sscanf(text, withLength.c_str(), value, &consumed);
    if (converted > 0)
        pos_ = start + consumed;
    return converted;
}

}  // namespace orlin::imageio::detail
