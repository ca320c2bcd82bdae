#pragma once

// Makes the thumbnails of a run ahead of the page that needs them, on a
// small private pool of threads, and hands them out in order. Decoding is
// most of a run's time and the pages must come out in order, so the pages
// are composed on the calling thread while the next images decode.
//
// Memory stays bounded: at most `lookahead` thumbnails are decoded or
// waiting at any time, and each decoding thread holds one source image.

#include "Thumbnail.h"

#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace orlin {

class ThumbnailPipeline {
public:
    // threads <= 1 decodes on the calling thread, inside take().
    ThumbnailPipeline(std::vector<ThumbnailRequest> requests, int threads);
    ~ThumbnailPipeline();  // drops queued work, stops running work and waits for it to end

    ThumbnailPipeline(const ThumbnailPipeline &) = delete;
    ThumbnailPipeline &operator=(const ThumbnailPipeline &) = delete;

    // The thumbnail of request index. Take each index once, in increasing
    // order. While it waits, progress gets the decode progress of that
    // image on the calling thread, at least every 40 ms.
    Thumbnail take(int index, const imageio::ProgressFn &progress);

private:
    struct Slot {
        std::atomic<int> percent{0};
        bool done = false;
        Thumbnail result;
    };

    void submitUpTo(int end);

    std::vector<ThumbnailRequest> requests_;
    std::vector<std::unique_ptr<Slot>> slots_;
    int threads_;
    int lookahead_;
    int nextToSubmit_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable ready_;
    QThreadPool pool_;
};

}  // namespace orlin
