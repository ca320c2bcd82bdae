/*
 * Picks the size a decode must cover and decides whether a smaller stored picture may stand in for
 * the full image.
 */
#include "EmbeddedThumbnail.h"

#include <cmath>

namespace orlin::imageio {

QSize sizeToCover(const LoadOptions &options, QSize fullSize)
{
    if (options.resampleTo)
        return options.resampleTo(fullSize);
    if (options.leastSize)
        return options.leastSize(fullSize);
    return fullSize;
}

bool storedPictureCovers(QSize candidate, QSize fullSize, QSize needed, int coverFactor)
{
    if (candidate.isEmpty() || fullSize.isEmpty() || needed.isEmpty() || coverFactor < 1)
        return false;
    // Widened to 64 bits so that needed times coverFactor cannot overflow int.
    if (qint64(candidate.width()) < qint64(needed.width()) * coverFactor ||
        qint64(candidate.height()) < qint64(needed.height()) * coverFactor)
        return false;
    const double candidateAspect = double(candidate.width()) / candidate.height();
    const double fullAspect = double(fullSize.width()) / fullSize.height();
    // For a 4000x3000 image, 160x121 gives 1.3223 / 1.3333 = 0.9917 and passes, while 160x107
    // gives 1.1215 and fails.
    return std::abs(candidateAspect / fullAspect - 1.0) <= 0.01;
}

}  // namespace orlin::imageio
