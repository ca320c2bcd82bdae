#pragma once

// Small pieces every reader shares: opening files by Unicode path, guarded
// allocation, progress that only reports changes, and result construction.

#include "ImageLoader.h"

#include <cstdio>
#include <memory>

namespace orlin::imageio::detail {

struct FileCloser {
    void operator()(std::FILE *f) const
    {
        if (f)
            std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opens a file for binary reading or writing ("rb", "wb") by its Unicode path.
FilePtr openFile(const QString &path, const char *mode);

// 64-bit seek and tell on a FILE*, for files past 2 GB on every platform.
int seekFile(std::FILE *f, qint64 offset, int whence);
qint64 tellFile(std::FILE *f);

// A QImage of the given size and format filled with background, or a null
// image when the size is not positive or exceeds kMaxImagePixels, or when
// memory runs out.
QImage allocateImage(int width, int height, QImage::Format format, QRgb background);

// Turns "rows done of rows total" into percent calls, each percent once.
class ProgressReporter {
public:
    explicit ProgressReporter(const ProgressFn &fn) : fn_(fn) {}
    void report(qint64 done, qint64 total);
    void finish() { report(1, 1); }

private:
    const ProgressFn &fn_;
    int last_ = -1;
};

LoadResult failed(const QString &error, QSize fullSize = {});
// The result of a decode whose rows went to the sink: Ok, or Partial with
// the reason; the loader finishes the sink for the image.
LoadResult rowsResult(LoadStatus status, QSize fullSize, const QString &error = {});
// A load its cancel flag stopped: Failed, no image, kCancelledError.
LoadResult cancelledLoad(QSize fullSize = {});

}  // namespace orlin::imageio::detail
