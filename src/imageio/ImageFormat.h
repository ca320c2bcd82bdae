#pragma once

#include <QString>
#include <QStringList>

#include <vector>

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
    Heif,  // HEIF (HEIC) and AVIF, through libheif
    WebP,
    Raw,  // camera RAW (CR2, CR3, NEF, ARW, ORF, RW2, RAF, DNG, PEF, ...), through LibRaw
};

// The reader that claims a file name, by its extension (case-insensitive):
// jpg jpeg jpe jfif jif, png, jp2 j2k jpc j2c, gif, tif tiff fax g3n g3f,
// bmp dib rle, pcx, dcx, and those of the later families below. Anything
// else is Unknown.
ImageFormat formatFromExtension(const QString &fileName);

// A family of formats read besides the original ones: the text of its item
// in the file list's type filter and its name mask ("*.a;*.b").
struct FileFamily {
    QString filterText;
    QString mask;
};

// HEIF, AVIF, WebP and camera RAW, in the order the type filter lists them
// after its original items.
const std::vector<FileFamily> &laterFileFamilies();

// A short lower-case name for messages and tests ("jpeg", "png", ...).
const char *formatName(ImageFormat format);

}  // namespace orlin::imageio
