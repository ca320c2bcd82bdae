#pragma once

// The two ways BMP pixel data is stored: rows of indexed, BGR or bit-field
// pixels, and the run-length encodings. Each decodes the pixels of a parsed
// layout from the source, handing rows to the sink as they are done.

#include "BmpLayout.h"
#include "ByteSource.h"
#include "ImageLoader.h"
#include "RowSink.h"

namespace orlin::imageio::detail {

LoadResult decodeUncompressed(ByteSource &source, const BmpLayout &layout, const LoadOptions &options, RowSink &sink);

LoadResult decodeRle(ByteSource &source, const BmpLayout &layout, const LoadOptions &options, RowSink &sink);

}  // namespace orlin::imageio::detail
