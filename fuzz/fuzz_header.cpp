// The header reader, which runs on every file a user adds: any bytes, of
// any format, read from memory.

#include "FuzzCheck.h"
#include "ImageHeader.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace orlin::imageio;
    // Not copied, so a read past the end is one the address sanitizer sees.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const ImageHeader header = readImageHeader(bytes);

    ORLIN_FUZZ_CHECK(header.width >= 0 && header.height >= 0);
    ORLIN_FUZZ_CHECK((header.width == 0) == (header.height == 0));
    // A TIFF's orientation tag counts without an EXIF block, so the two
    // are not tied.
    ORLIN_FUZZ_CHECK(header.exifOrientation >= 0 && header.exifOrientation <= 8);

    // Nothing of one reading carries over into the next.
    const ImageHeader again = readImageHeader(bytes);
    ORLIN_FUZZ_CHECK(again.format == header.format && again.width == header.width && again.height == header.height &&
                     again.hasExif == header.hasExif && again.exifOrientation == header.exifOrientation);
    return 0;
}
