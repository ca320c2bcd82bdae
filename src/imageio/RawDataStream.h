#pragma once

// LibRaw reading from a ByteSource: the camera RAW reader and its header
// probe hand LibRaw this stream instead of a path, so a RAW reads the same
// from a file as from memory (the fuzz targets), and nothing reaches the
// file but through the source.

#include "ByteSource.h"

#include <libraw/libraw_datastream.h>

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <vector>

namespace orlin::imageio::detail {

class RawDataStream final : public LibRaw_abstract_datastream {
public:
    // LibRaw's decoders fetch most of their bytes one at a time, so reads
    // go through a window of windowBytes taken from the source at once.
    // The window's size bounds what a read may fetch beyond what LibRaw
    // asked for: the header probe keeps it small.
    RawDataStream(ByteSource &source, qint64 windowBytes);

    // Once *cancel is set (null: never), every further read finds the end
    // of the data and onCancel runs, once: LibRaw's decoders then stop at
    // their next look at the processor's own cancel flag, which onCancel
    // sets, instead of working through the rest of the file.
    void setCancel(const std::atomic<bool> *cancel, std::function<void()> onCancel);

    int valid() override { return source_.size() > 0 ? 1 : 0; }
    int read(void *ptr, size_t size, size_t nmemb) override;
    int seek(INT64 offset, int whence) override;
    INT64 tell() override { return pos_; }
    INT64 size() override { return source_.size(); }
    int get_char() override;
    char *gets(char *str, int size) override;
    int scanf_one(const char *format, void *value) override;
    int eof() override { return pos_ >= source_.size() ? 1 : 0; }
    // JPEG 2000 data (RED cameras) is not read.
    void *make_jas_stream() override { return nullptr; }

private:
    bool stopped();
    // Fills the window from pos_; false at the end of the data or once stopped.
    bool fillWindow();

    ByteSource &source_;
    std::vector<char> window_;
    qint64 windowStart_ = 0;
    qint64 windowLength_ = 0;
    qint64 pos_ = 0;
    const std::atomic<bool> *cancel_ = nullptr;
    std::function<void()> onCancel_;
    bool cancelled_ = false;
};

}  // namespace orlin::imageio::detail
