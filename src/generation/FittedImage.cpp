#include "FittedImage.h"

#include "FitGeometry.h"
#include "imageio/Transform.h"


namespace orlin {

namespace {

bool turnsSideways(int rotation) { return ((rotation % 360) + 360) % 180 == 90; }

bool isSet(const std::atomic<bool> *flag) { return flag && flag->load(std::memory_order_relaxed); }

// Maps a sub-step's 0..100 into [from, to] of the whole.
imageio::ProgressFn stage(const imageio::ProgressFn &progress, int from, int to)
{
    if (!progress)
        return {};
    return [&progress, from, to](int percent) { progress(from + (to - from) * percent / 100); };
}

}  // namespace

FittedImage makeFittedImage(const FittedImageRequest &request, const imageio::ProgressFn &progress,
                            const std::atomic<bool> *cancel)
{
    // A quarter turn swaps the sides: a box meant for the turned image is
    // fitted as it stands before the turn.
    const QSize fitBox =
        request.fitAfterTurn && turnsSideways(request.rotation) ? request.box.transposed() : request.box;
    const auto fit = [fitBox](QSize size) { return fitIntoBox(size, fitBox.width(), fitBox.height()); };

    imageio::LoadOptions options;
    options.background = request.fill;
    options.progress = stage(progress, 0, 90);
    // Keep at least the fitted size, and let the reader resample each row
    // into it as it decodes: the size comes from the full image, so
    // shrinking while decoding changes the speed, never the size, and a
    // large image is never held whole.
    options.leastSize = fit;
    options.resampleTo = fit;
    options.flattenAlpha = !request.keepAlpha;
    options.cancel = cancel;
    imageio::LoadResult loaded = imageio::loadImage(request.path, options);

    FittedImage result;
    result.status = loaded.status;
    result.error = loaded.error;
    result.fullSize = loaded.fullSize;

    QImage image;
    if (loaded.hasImage()) {
        image = request.keepAlpha ? std::move(loaded.image) : imageio::flattenOnto(loaded.image, request.fill);
        const QSize target = fit(loaded.fullSize.isValid() ? loaded.fullSize : image.size());
        if (target != image.size())
            image = imageio::resampleLinear(image, target, stage(progress, 90, 98), cancel);
    }
    if (isSet(cancel)) {
        image = QImage();
        result.status = imageio::LoadStatus::Failed;
        result.error = QString::fromLatin1(imageio::kCancelledError);
    }
    if (image.isNull()) {
        if (!request.blankWhenUnreadable) {
            if (result.status == imageio::LoadStatus::Ok || result.status == imageio::LoadStatus::Partial)
                result.status = imageio::LoadStatus::Failed;
            if (progress)
                progress(100);
            return result;
        }
        // The blank, fitted like any image: the whole box.
        image = QImage(fitBox, QImage::Format_RGB32);
        image.fill(request.fill);
        if (!loaded.hasImage() && result.status != imageio::LoadStatus::Unsupported)
            result.status = imageio::LoadStatus::Failed;
    }
    result.image = imageio::rotateCounterClockwise(image, request.rotation, stage(progress, 98, 100));
    if (progress)
        progress(100);
    return result;
}

QImage makePreviewImage(const QString &path, QSize box, int rotation, const imageio::ProgressFn &progress,
                        const std::atomic<bool> *cancel)
{
    FittedImageRequest request;
    request.path = path;
    request.box = box;
    request.rotation = rotation;
    request.fitAfterTurn = true;
    request.keepAlpha = true;
    return makeFittedImage(request, progress, cancel).image;
}

}  // namespace orlin
