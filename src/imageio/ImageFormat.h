#pragma once

#include <QString>

namespace orlin::imageio {

// The file formats the image layer knows. Readers are chosen by extension
// (formatFromExtension); headers are identified by content (readImageHeader).
enum class ImageFormat {
    Unknown,
    Jpeg,
    Png,
    Jpeg2000,  // JP2 container or raw J2K codestream
    Gif,
    Tiff,
    Bmp,  // BMP, DIB and RLE, Windows and OS/2 headers
    Pcx,
    Dcx,  // multi-page PCX container
};

// The reader that claims a file name, by its extension (case-insensitive):
// jpg jpeg jpe jfif jif, png, jp2 j2k jpc j2c, gif, tif tiff fax g3n g3f,
// bmp dib rle, pcx, dcx. Anything else is Unknown.
ImageFormat formatFromExtension(const QString &fileName);

// A short lower-case name for messages and tests ("jpeg", "png", ...).
const char *formatName(ImageFormat format);

}  // namespace orlin::imageio
