#include "PreviewImageLoader.h"

#include "generation/FitGeometry.h"

#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
#include <atomic>

namespace orlin {

namespace {

// Pool priorities: a picture asked for goes before reading ahead.
constexpr int kShowPriority = 1;
constexpr int kAheadPriority = 0;

// An empty box would otherwise mean no limit, and a full-size decode of a
// large picture is never had by accident.
QSize usableBox(QSize box) { return box.expandedTo(QSize(1, 1)); }

QSize leastSizeFor(QSize fullSize, QSize box) { return fitIntoBox(fullSize, box.width(), box.height()); }

// A decode for outer serves a request for inner.
bool holds(QSize outer, QSize inner) { return inner.width() <= outer.width() && inner.height() <= outer.height(); }

}  // namespace

struct PreviewImageLoader::Job {
    QString path;
    QSize box;
    std::atomic<bool> cancel{false};
    quint64 request = 0;  // the show() it answers; touched on the owner's thread only
};

struct PreviewImageLoader::Decoded {
    imageio::LoadResult result;
    FileStamp stamp;
};

PreviewImageLoader::PreviewImageLoader(QObject *parent) : QObject(parent)
{
    // Reading ahead waits until the pool is idle, so a picture asked for
    // finds a thread free even while a stopped decode still winds down.
    pool_.setMaxThreadCount(2);
}

PreviewImageLoader::~PreviewImageLoader()
{
    ++request_;
    aheadQueue_.clear();
    pool_.clear();
    stopShown();
    stopAhead();
    pool_.waitForDone();
}

PreviewImageLoader::FileStamp PreviewImageLoader::stampOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    return {info.lastModified().toMSecsSinceEpoch(), info.size()};
}

void PreviewImageLoader::show(const QString &path, QSize box)
{
    box = usableBox(box);
    const quint64 request = ++request_;
    current_ = path;
    loading_ = true;
    emit progress(0);

    if (const Entry *hit = cachedCovering(path, box)) {
        stopShown();
        Entry entry = *hit;
        store(entry);  // the newest again
        // From the event loop, as a decode would answer: callers see the
        // same order of events either way.
        QMetaObject::invokeMethod(
            this, [this, request, entry] { deliver(request, entry); }, Qt::QueuedConnection);
        return;
    }
    if (shown_ && shown_->path == path && holds(shown_->box, box)) {
        shown_->request = request;
        return;
    }
    stopShown();
    if (ahead_ && ahead_->path == path && holds(ahead_->box, box)) {
        // The neighbour being read ahead is the one asked for: wait for it
        // rather than start again.
        shown_ = std::move(ahead_);
        shown_->request = request;
        return;
    }
    stopAhead();
    shown_ = startDecode(path, box, kShowPriority);
    shown_->request = request;
}

void PreviewImageLoader::prefetch(const QStringList &paths, QSize box)
{
    neighbours_.clear();
    for (const QString &path : paths) {
        if (!path.isEmpty() && path != current_ && !neighbours_.contains(path))
            neighbours_.append(path);
        if (neighbours_.size() == kCacheEntries - 1)
            break;
    }
    aheadBox_ = usableBox(box);
    aheadQueue_ = neighbours_;
    if (ahead_) {
        if (neighbours_.contains(ahead_->path) && holds(ahead_->box, aheadBox_))
            aheadQueue_.removeAll(ahead_->path);
        else
            stopAhead();
    }
    startNextAhead();
}

void PreviewImageLoader::cancel()
{
    ++request_;
    neighbours_.clear();
    aheadQueue_.clear();
    stopShown();
    stopAhead();
    if (loading_) {
        loading_ = false;
        emit progress(100);
    }
}

QStringList PreviewImageLoader::cachedPaths() const
{
    QStringList paths;
    for (const Entry &entry : cache_)
        paths.append(entry.path);
    return paths;
}

std::shared_ptr<PreviewImageLoader::Job> PreviewImageLoader::startDecode(const QString &path, QSize box, int priority)
{
    auto job = std::make_shared<Job>();
    job->path = path;
    job->box = box;
    ++decodesStarted_;
    ++running_;
    pool_.start(
        [this, job] {
            Decoded decoded;
            if (!job->cancel.load()) {
                // Taken before reading, so a file that changes meanwhile is
                // read again next time.
                decoded.stamp = stampOf(job->path);
                imageio::LoadOptions options;
                const QSize box = job->box;
                options.leastSize = [box](QSize fullSize) { return leastSizeFor(fullSize, box); };
                options.cancel = &job->cancel;
                int last = -1;
                options.progress = [this, job, &last](int percent) {
                    // 100 is kept for the moment the picture is delivered.
                    const int shown = std::clamp(percent, 0, 99);
                    if (shown == last)
                        return;
                    last = shown;
                    QMetaObject::invokeMethod(
                        this, [this, job, shown] { reportProgress(job, shown); }, Qt::QueuedConnection);
                };
                decoded.result = imageio::loadImage(job->path, options);
            }
            QMetaObject::invokeMethod(
                this, [this, job, decoded] { finished(job, decoded); }, Qt::QueuedConnection);
        },
        priority);
    return job;
}

void PreviewImageLoader::reportProgress(const std::shared_ptr<Job> &job, int percent)
{
    if (job == shown_ && job->request == request_)
        emit progress(percent);
}

void PreviewImageLoader::finished(const std::shared_ptr<Job> &job, const Decoded &decoded)
{
    --running_;
    const bool current = job == shown_ || job == ahead_;
    if (current && !job->cancel.load()) {
        const imageio::LoadResult &result = decoded.result;
        Entry entry{job->path, result.image, result.fullSize, result.status, decoded.stamp};
        if (!entry.fullSize.isValid() && result.hasImage())
            entry.fullSize = result.image.size();
        // Unreadable files are not kept: the file may be complete next time.
        if (result.hasImage() && decoded.stamp.isValid())
            store(entry);
        if (job == shown_) {
            shown_.reset();
            deliver(job->request, entry);
        } else {
            ahead_.reset();
        }
    }
    startNextAhead();
}

void PreviewImageLoader::deliver(quint64 request, const Entry &entry)
{
    if (request != request_)
        return;
    loading_ = false;
    emit loaded(entry.path, entry.image, entry.fullSize, entry.status);
    emit progress(100);
}

const PreviewImageLoader::Entry *PreviewImageLoader::cachedCovering(const QString &path, QSize box) const
{
    for (const Entry &entry : cache_) {
        if (entry.path != path)
            continue;
        const QSize least = leastSizeFor(entry.fullSize, box);
        if (entry.image.width() < least.width() || entry.image.height() < least.height())
            return nullptr;
        return entry.stamp == stampOf(path) ? &entry : nullptr;
    }
    return nullptr;
}

void PreviewImageLoader::store(Entry entry)
{
    cache_.removeIf([&entry](const Entry &each) { return each.path == entry.path; });
    cache_.append(std::move(entry));
    while (cache_.size() > kCacheEntries) {
        // The oldest that is neither shown nor wanted ahead; the neighbours
        // are at most kCacheEntries - 1, so one is always found.
        const auto unwanted = std::find_if(cache_.begin(), cache_.end(), [this](const Entry &each) {
            return each.path != current_ && !neighbours_.contains(each.path);
        });
        cache_.erase(unwanted != cache_.end() ? unwanted : cache_.begin());
    }
}

void PreviewImageLoader::stopShown()
{
    if (shown_)
        shown_->cancel.store(true);
    shown_.reset();
}

void PreviewImageLoader::stopAhead()
{
    if (!ahead_)
        return;
    ahead_->cancel.store(true);
    if (neighbours_.contains(ahead_->path) && !aheadQueue_.contains(ahead_->path))
        aheadQueue_.prepend(ahead_->path);
    ahead_.reset();
}

void PreviewImageLoader::startNextAhead()
{
    // One at a time, and only while nothing else decodes: a stopped decode
    // that still winds down keeps the pool's second thread free for show().
    if (shown_ || ahead_ || running_ > 0)
        return;
    while (!aheadQueue_.isEmpty()) {
        const QString path = aheadQueue_.takeFirst();
        if (path == current_ || cachedCovering(path, aheadBox_))
            continue;
        ahead_ = startDecode(path, aheadBox_, kAheadPriority);
        return;
    }
}

}  // namespace orlin
