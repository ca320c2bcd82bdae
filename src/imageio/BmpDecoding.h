#pragma once

// The two ways BMP pixel data is stored: rows of indexed, BGR or bit-field
// pixels, and the run-length encodings. Each decodes the pixels of a parsed
// layout from the whole file's bytes.

#include "BmpLayout.h"
#include "ImageLoader.h"

#include <QByteArray>

namespace orlin::imageio::detail {

LoadResult decodeUncompressed(const QByteArray &file, const BmpLayout &layout, const LoadOptions &options);

LoadResult decodeRle(const QByteArray &file, const BmpLayout &layout, const LoadOptions &options);

}  // namespace orlin::imageio::detail
