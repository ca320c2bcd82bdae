// The HEIF/AVIF reader, fed from memory under several load options.

#include "ImageReaderFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return orlin::fuzz::fuzzImageReader(orlin::imageio::ImageFormat::Heif, data, size);
}
