/*
 * Each request is numbered by incrementing current_. The worker posts its progress and result back
 * to the owner's thread as queued calls, which are dropped unless their number still equals
 * current_. Each started request gets a fresh shared stop flag; the worker holds its own copy of
 * the shared_ptr, so stopCurrent can set the flag and drop its reference while the worker still
 * reads it. settle_ holds back requests that follow each other quickly.
 */
#include "PreviewLoader.h"

#include "generation/FittedImage.h"

#include <QMetaObject>

#include <algorithm>

namespace orlin {

PreviewLoader::PreviewLoader(QObject *parent) : QObject(parent)
{
    // One decode at a time: a newer request drops the queued ones, and a
    // stale one still running stops at its next row, unseen.
    pool_.setMaxThreadCount(1);
    settle_.setSingleShot(true);
}

PreviewLoader::~PreviewLoader()
{
    // The order matters: queued work is dropped, the running decode is told to stop, and
    // waitForDone returns before the members the worker captured through this are destroyed.
    ++current_;
    pool_.clear();
    stopCurrent();
    pool_.waitForDone();
}

void PreviewLoader::stopCurrent()
{
    if (stop_)
        stop_->store(true);
    stop_.reset();
}

void PreviewLoader::load(const QString &path, QSize box, int rotation)
{
    pool_.clear();
    stopCurrent();
    // Removing the previous timeout lambda leaves at most one deferred request connected; that
    // request also checks that its number is still current.
    settle_.disconnect();
    settle_.stop();
    const quint64 request = ++current_;
    loading_ = true;
    emit progress(0);
    // For example, a load 50 ms after the previous one waits 120 ms, while the first load, or one
    // after a pause of 120 ms or more, starts at once. The timer restarts on every call, so steady
    // stepping keeps deferring.
    const bool quickStep = sinceLastRequest_.isValid() && sinceLastRequest_.elapsed() < kSettleMs;
    sinceLastRequest_.start();
    if (!quickStep) {
        start(request, path, box, rotation);
        return;
    }
    connect(&settle_, &QTimer::timeout, this, [this, request, path, box, rotation] {
        if (request == current_)
            start(request, path, box, rotation);
    });
    settle_.start(kSettleMs);
}

void PreviewLoader::start(quint64 request, const QString &path, QSize box, int rotation)
{
    stop_ = std::make_shared<std::atomic<bool>>(false);
    pool_.start([this, request, path, box, rotation, stop = stop_] {
        int last = 0;
        // last starts at 0 because progress(0) was already emitted; only a changed, clamped value
        // is posted.
        const auto onProgress = [this, request, &last](int percent) {
            // 100 is kept for the moment the image is delivered.
            const int shown = std::clamp(percent, 0, 99);
            if (shown == last)
                return;
            last = shown;
            QMetaObject::invokeMethod(
                this, [this, request, shown] { reportProgress(request, shown); }, Qt::QueuedConnection);
        };
        const QImage image = makePreviewImage(path, box, rotation, onProgress, stop.get());
        QMetaObject::invokeMethod(
            this, [this, request, image] { deliver(request, image); }, Qt::QueuedConnection);
    });
}

void PreviewLoader::cancel()
{
    settle_.stop();
    pool_.clear();
    stopCurrent();
    ++current_;
    // 100 is emitted only when a load was in progress, so an idle cancel changes no display.
    if (loading_) {
        loading_ = false;
        emit progress(100);
    }
}

void PreviewLoader::reportProgress(quint64 request, int percent)
{
    if (request == current_)
        emit progress(percent);
}

void PreviewLoader::deliver(quint64 request, const QImage &image)
{
    // A stale result is ignored and leaves loading_ as the newer request set it.
    if (request != current_)
        return;
    loading_ = false;
    emit loaded(image);
    emit progress(100);
}

}  // namespace orlin
