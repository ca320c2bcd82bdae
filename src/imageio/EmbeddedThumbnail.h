#pragma once

// When a smaller picture stored in a file (a HEIF thumbnail item, an EXIF
// thumbnail, a camera RAW's preview JPEG) may be decoded in place of the
// image itself: only when the cell made from it looks the same as one made
// from the full image.

#include "ImageLoader.h"

#include <QSize>

namespace orlin::imageio {

// The size a decode must cover for these options: what the image is to be
// resampled to, else the least size a shrinking decode may give, else the
// full size.
QSize sizeToCover(const LoadOptions &options, QSize fullSize);

// A stored picture of size candidate stands in for an image of fullSize when
// it is at least coverFactor times needed on both sides and its aspect ratio
// is that of the image within 1 %. Thumbnails take a factor of 2, so that
// their own softness never shows; a RAW's full-size preview takes 1.
bool storedPictureCovers(QSize candidate, QSize fullSize, QSize needed, int coverFactor);

}  // namespace orlin::imageio
