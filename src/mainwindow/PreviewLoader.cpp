#include "PreviewLoader.h"

#include "generation/FitGeometry.h"
#include "imageio/Transform.h"

#include <QMetaObject>

#include <algorithm>

namespace orlin {

namespace {

bool turnsSideways(int rotation) { return ((rotation % 360) + 360) % 180 == 90; }

}  // namespace

QImage makePreviewImage(const QString &path, QSize box, int rotation, const imageio::ProgressFn &progress)
{
    // A quarter turn swaps the sides, so fit into the box as it will stand
    // before the turn.
    const QSize fitBox = turnsSideways(rotation) ? box.transposed() : box;
    imageio::LoadOptions options;
    // Keep at least the fitted size so the final resample decides the result.
    options.leastSize = [fitBox](QSize full) { return fitIntoBox(full, fitBox.width(), fitBox.height()); };
    options.progress = progress;
    const imageio::LoadResult result = imageio::loadImage(path, options);
    if (!result.hasImage())
        return {};

    const QSize fitted = fitIntoBox(result.fullSize, fitBox.width(), fitBox.height());
    QImage image = result.image;
    if (image.size() != fitted)
        image = imageio::resampleLinear(image, fitted);
    if (image.isNull())
        return {};
    return imageio::rotateCounterClockwise(image, rotation);
}

PreviewLoader::PreviewLoader(QObject *parent) : QObject(parent)
{
    // One decode at a time: a newer request drops the queued ones, and a
    // stale one still running only finishes unseen.
    pool_.setMaxThreadCount(1);
}

PreviewLoader::~PreviewLoader()
{
    ++current_;
    pool_.clear();
    pool_.waitForDone();
}

void PreviewLoader::load(const QString &path, QSize box, int rotation)
{
    pool_.clear();
    const quint64 request = ++current_;
    loading_ = true;
    emit progress(0);
    pool_.start([this, request, path, box, rotation] {
        int last = 0;
        const auto onProgress = [this, request, &last](int percent) {
            // 100 is kept for the moment the image is delivered.
            const int shown = std::clamp(percent, 0, 99);
            if (shown == last)
                return;
            last = shown;
            QMetaObject::invokeMethod(
                this, [this, request, shown] { reportProgress(request, shown); }, Qt::QueuedConnection);
        };
        const QImage image = makePreviewImage(path, box, rotation, onProgress);
        QMetaObject::invokeMethod(
            this, [this, request, image] { deliver(request, image); }, Qt::QueuedConnection);
    });
}

void PreviewLoader::cancel()
{
    pool_.clear();
    ++current_;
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
    if (request != current_)
        return;
    loading_ = false;
    emit loaded(image);
    emit progress(100);
}

}  // namespace orlin
