#include "Thumbnail.h"

#include "FittedImage.h"

namespace orlin {

Thumbnail makeThumbnail(const ThumbnailRequest &request, const imageio::ProgressFn &progress,
                        const std::atomic<bool> *cancel)
{
    // Cells are square, so fitting before or after the turn is the same.
    FittedImageRequest fitted;
    fitted.path = request.path;
    fitted.box = QSize(request.cellSize - 2, request.cellSize - 2);
    fitted.rotation = request.rotation;
    fitted.fill = request.fill;
    fitted.blankWhenUnreadable = true;
    FittedImage made = makeFittedImage(fitted, progress, cancel);

    Thumbnail result;
    result.image = std::move(made.image);
    result.status = made.status;
    result.error = std::move(made.error);
    return result;
}

}  // namespace orlin
