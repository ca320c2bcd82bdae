#pragma once

// The preview JPEG a camera stores in its RAW file, decoded in place of the
// RAW when it is large enough for what the load needs: a fraction of the
// cost of developing the sensor data, and shrunk while decoding by the JPEG
// reader's DCT scaling.
//
// Cameras store the preview as the sensor sees the scene, unturned, with
// the RAW's orientation describing both; so it comes out in the same
// orientation as a development with LibRaw's own turning off, and the
// program turns either by the header's orientation alike.

#include "ImageLoader.h"
#include "RowSink.h"

#include <libraw/libraw.h>

#include <QSize>

#include <optional>

namespace orlin::imageio::detail {

// Decodes the opened RAW's preview into the sink when
// storedPictureCovers(preview, fullSize, sizeToCover(options, fullSize), 1)
// holds for both the size the RAW declares for it and the JPEG's own. The
// sink sees fullSize as the image's size, so a resampling sink makes the
// same cell as from the RAW, and so does the result. Empty, with the sink
// untouched, when there is no such preview or it cannot be decoded at all:
// the caller then develops the RAW. sourceSize bounds the preview's bytes.
std::optional<LoadResult> decodeRawPreview(LibRaw &processor, QSize fullSize, qint64 sourceSize,
                                           const LoadOptions &options, RowSink &sink);

}  // namespace orlin::imageio::detail
