#include "ThumbnailPipeline.h"

#include <chrono>

namespace orlin {

ThumbnailPipeline::ThumbnailPipeline(std::vector<ThumbnailRequest> requests, int threads)
    : requests_(std::move(requests)),
      threads_(std::max(1, threads)),
      lookahead_(2 * std::max(1, threads))
{
    slots_.resize(requests_.size());
    if (threads_ > 1)
        pool_.setMaxThreadCount(threads_);
}

ThumbnailPipeline::~ThumbnailPipeline()
{
    stopping_ = true;
    pool_.clear();
    pool_.waitForDone();
}

void ThumbnailPipeline::submitUpTo(int end)
{
    end = std::min<int>(end, int(requests_.size()));
    for (; nextToSubmit_ < end; ++nextToSubmit_) {
        const int index = nextToSubmit_;
        slots_[size_t(index)] = std::make_unique<Slot>();
        Slot *slot = slots_[size_t(index)].get();
        pool_.start([this, index, slot] {
            if (stopping_)
                return;
            // The destructor's flag also stops a decode already running, so
            // abandoning a run waits for a few rows, not for whole images.
            Thumbnail t = makeThumbnail(
                requests_[size_t(index)],
                [slot](int percent) { slot->percent.store(percent, std::memory_order_relaxed); }, &stopping_);
            {
                std::lock_guard lock(mutex_);
                slot->result = std::move(t);
                slot->done = true;
            }
            ready_.notify_all();
        });
    }
}

Thumbnail ThumbnailPipeline::take(int index, const imageio::ProgressFn &progress)
{
    if (index < 0 || index >= int(requests_.size()))
        return {};
    if (threads_ <= 1)
        return makeThumbnail(requests_[size_t(index)], progress);

    // Keep the pool busy with the images after this one while it is drawn.
    submitUpTo(std::max(index + 1, nextToSubmit_));
    submitUpTo(index + lookahead_);

    Slot *slot = slots_[size_t(index)].get();
    std::unique_lock lock(mutex_);
    // The caller hears from us at least every 40 ms while it waits, even
    // when the percent has not moved: a window keeps itself alive on it.
    while (!slot->done) {
        ready_.wait_for(lock, std::chrono::milliseconds(40));
        if (progress && !slot->done) {
            const int percent = slot->percent.load(std::memory_order_relaxed);
            lock.unlock();
            progress(percent);
            lock.lock();
        }
    }
    Thumbnail result = std::move(slot->result);
    lock.unlock();
    slots_[size_t(index)].reset();
    if (progress)
        progress(100);
    return result;
}

}  // namespace orlin
