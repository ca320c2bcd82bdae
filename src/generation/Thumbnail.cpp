#include "Thumbnail.h"

#include "FitGeometry.h"
#include "imageio/Transform.h"

#include <QPainter>

namespace orlin {

namespace {

// Transparent areas take the cell's colour, as the image would look laid
// on the cell.
QImage flattenOnto(const QImage &image, QRgb fill)
{
    if (!image.hasAlphaChannel())
        return image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(fill);
    QPainter p(&flat);
    p.drawImage(0, 0, image);
    return flat;
}

// Maps a sub-step's 0..100 into [from, to] of the whole.
imageio::ProgressFn stage(const imageio::ProgressFn &progress, int from, int to)
{
    if (!progress)
        return {};
    return [&progress, from, to](int percent) { progress(from + (to - from) * percent / 100); };
}

}  // namespace

Thumbnail makeThumbnail(const ThumbnailRequest &request, const imageio::ProgressFn &progress)
{
    const int box = request.cellSize - 2;
    Thumbnail result;

    imageio::LoadOptions options;
    options.background = request.fill;
    options.progress = stage(progress, 0, 90);
    options.leastSize = [box](QSize full) { return fitIntoBox(full, box, box); };
    imageio::LoadResult loaded = imageio::loadImage(request.path, options);
    result.status = loaded.status;
    result.error = loaded.error;

    QImage image;
    if (loaded.hasImage()) {
        image = flattenOnto(loaded.image, request.fill);
        // The size comes from the full image, so shrinking while decoding
        // changes the speed, never the result.
        const QSize target = fitIntoBox(loaded.fullSize.isValid() ? loaded.fullSize : image.size(), box, box);
        if (target != image.size())
            image = imageio::resampleLinear(image, target, stage(progress, 90, 98));
    }
    if (image.isNull()) {
        // The blank cell square, fitted like any image: (M - 2) square.
        image = QImage(box, box, QImage::Format_RGB32);
        image.fill(request.fill);
        if (!loaded.hasImage() && result.status != imageio::LoadStatus::Unsupported)
            result.status = imageio::LoadStatus::Failed;
    }
    result.image = imageio::rotateCounterClockwise(image, request.rotation, stage(progress, 98, 100));
    if (progress)
        progress(100);
    return result;
}

}  // namespace orlin
