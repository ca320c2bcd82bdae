#pragma once

#include "ImageFormat.h"

#include <QString>

namespace orlin::imageio {

// What a file's header says about the image, read without decoding pixels.
struct ImageHeader {
    ImageFormat format = ImageFormat::Unknown;  // identified from the content
    int width = 0;                              // 0 when unreadable or unrecognised
    int height = 0;
    bool hasExif = false;     // an EXIF block is present
    int exifOrientation = 0;  // 1..8 from the EXIF block; 0 when absent

    bool isValid() const { return width > 0 && height > 0; }
};

// Reads the header of the file at path. The format is identified from the
// first bytes, not the extension. An unreadable, truncated or unrecognised
// file gives a header with width 0 and height 0. Never throws; every call
// starts from a fresh header, so nothing of an earlier reading carries over.
ImageHeader readImageHeader(const QString &path);

// The same, from bytes already in memory (the start of a file is enough
// for most formats).
ImageHeader readImageHeader(const QByteArray &bytes);

}  // namespace orlin::imageio
