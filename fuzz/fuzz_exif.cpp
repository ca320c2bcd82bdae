// The EXIF orientation parser, on TIFF-structured blocks as a JPEG's APP1
// segment, a PNG eXIf chunk or a TIFF file's start hand it.

#include "ExifReader.h"
#include "FuzzCheck.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Not copied: the parser promises never to read outside the block, and
    // outside libFuzzer's buffer the address sanitizer sees it if it does.
    const QByteArray block = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const int orientation = orlin::imageio::orientationFromTiffBlock(block);
    ORLIN_FUZZ_CHECK(orientation >= 0 && orientation <= 8);
    return 0;
}
