// The BMP reader (BMP, DIB, RLE; Windows and OS/2 headers), fed from memory under several load options.

#include "ImageReaderFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return orlin::fuzz::fuzzImageReader(orlin::imageio::ImageFormat::Bmp, data, size);
}
