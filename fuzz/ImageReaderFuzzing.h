#pragma once

// The body shared by the image reader targets: one input decoded through
// loadImageData() under several load options, checking what ImageLoader.h
// promises about every result.

#include "ImageFormat.h"

#include <cstddef>
#include <cstdint>

namespace orlin::fuzz {

int fuzzImageReader(imageio::ImageFormat format, const uint8_t *data, size_t size);

}  // namespace orlin::fuzz
