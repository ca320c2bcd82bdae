#pragma once

// The memory OpenJPEG takes to decode a codestream, estimated from what the
// codestream declares, so that a decode reserves it from the decode budget
// before OpenJPEG allocates any of it.

#include "Jpeg2000Codestream.h"

namespace orlin::imageio::detail::j2k {

// The bytes OpenJPEG holds at most while decoding the codestream with its
// resolution reduced by reduce levels: parameters for every tile, the
// component planes it decodes into, one tile's coefficients, the
// code-block structures of one tile at every resolution (it builds those at
// full resolution whatever the reduction) and one tile's compressed data.
// Costs per structure were measured on OpenJPEG 2.5 and rounded up.
// Only meaningful for a codestream within kMaxImageSide and
// kMaxImagePixels.
qint64 decodeMemory(const Codestream &codestream, int reduce);

}  // namespace orlin::imageio::detail::j2k
