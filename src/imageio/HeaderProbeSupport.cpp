#include "HeaderProbeSupport.h"

#include "ExifReader.h"

#include <algorithm>
#include <climits>

namespace orlin::imageio::probe {

// Sets both sides or neither: a header is either fully sized or 0 x 0.
void setSize(ImageHeader &header, qint64 width, qint64 height)
{
    if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX)
        return;
    header.width = int(width);
    header.height = int(height);
}

// The orientation of a TIFF-structured EXIF block of the given length at
// offset. IFD0 almost always sits right after the 8-byte TIFF header, so a
// short first look, usually inside the block already read, settles most
// files; only when that finds nothing is the rest of the block read.
int exifOrientationAt(ByteSource &source, qint64 offset, qint64 length)
{
    constexpr qint64 kFirstLook = 1024;
    // A block larger than this is not an EXIF block worth reading in full.
    constexpr qint64 kLargestBlock = qint64(1) << 20;

    const qint64 firstLength = std::min(length, kFirstLook);
    const int orientation = orientationFromTiffBlock(source.read(offset, firstLength));
    if (orientation != 0 || length <= firstLength)
        return orientation;
    return orientationFromTiffBlock(source.read(offset, std::min(length, kLargestBlock)));
}

}  // namespace orlin::imageio::probe
