// The JPEG 2000 reader (JP2 container and raw codestream), fed from memory under several load options.

#include "ImageReaderFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return orlin::fuzz::fuzzImageReader(orlin::imageio::ImageFormat::Jpeg2000, data, size);
}
