#pragma once

// The component planes OpenJPEG decodes into, turned into rows of pixels.

#include "ImageLoader.h"
#include "RowSink.h"

#include <openjpeg.h>

#include <vector>

namespace orlin::imageio::detail::j2k {

enum class RowsOutcome {
    Put,        // every row went into the sink
    Unusable,   // no planes, or a first plane of size zero: nothing put
    Refused,    // the sink would not start
    Cancelled,  // stopped partway
};

// Puts the decoded image's rows into the sink, started at the first
// component's size: grey from one component, colour from three (sYCC
// converted), the last of two or four as alpha; 8-bit, subsampled
// components repeated over the pixels they cover. With rowsWanted, only
// the rows it marks (the others were never decoded).
RowsOutcome putRows(const opj_image_t &image, QSize fullSize, const LoadOptions &options, RowSink &sink,
                    const std::vector<bool> *rowsWanted = nullptr);

}  // namespace orlin::imageio::detail::j2k
