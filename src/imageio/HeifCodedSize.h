#pragma once

// The size a decode of a HEIF item really makes its codec allocate, read
// from what its coded data declares: the HEVC sequence parameter set, the
// AV1 sequence header, a grid's or an overlay's canvas. libheif 1.15 sizes
// an image from its 'ispe' property but never compares that with the
// data, so a file whose ispe says 64 x 48 and whose stream says 16384 x
// 16384 decodes at the stream's size; the decode budget must be charged
// for that one.

#include "ByteSource.h"

#include <QtGlobal>

#include <cstdint>
#include <optional>

namespace orlin::imageio::detail {

// The largest number of pixels a decode of item id (its grid tiles, the
// items it is derived from and its auxiliary images, alpha among them,
// included) holds in one picture: the largest of their coded sizes. Empty
// when some size cannot be read: a coded item without a readable sequence
// header, a canvas without its descriptor, references deeper than a grid
// of tiles, or a 'meta' box larger than any HEIF writer makes.
std::optional<qint64> heifCodedPixels(ByteSource &source, uint32_t id);

}  // namespace orlin::imageio::detail
