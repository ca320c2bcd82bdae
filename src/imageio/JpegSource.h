#pragma once

// Feeds libjpeg from a ByteSource through a buffer of modest size, so a JPEG
// is decoded as it is read and never held whole in memory.

#include "ByteSource.h"

#include <cstdio>

#include <jpeglib.h>

namespace orlin::imageio::detail {

// Makes cinfo read from cursor, which must outlive the decompressor's use of
// it. The buffer comes from libjpeg's permanent pool and goes with the
// decompressor. Like libjpeg's own file source: data that ends before the
// picture does is a warning (JWRN_JPEG_EOF) followed by a made-up end of
// image, so the rows decoded until then are kept; no data at all is an error.
void readJpegFrom(j_decompress_ptr cinfo, ByteCursor &cursor);

}  // namespace orlin::imageio::detail
