#pragma once

#include <QByteArray>

namespace orlin::imageio {

// The orientation tag (0x0112) of a TIFF-structured block: an EXIF APP1
// payload after its "Exif\0\0" prefix, a PNG eXIf chunk, or a TIFF file's
// start. Returns 1..8, or 0 when the block is malformed or has no such tag.
// Bounds-checked against the block; never reads outside it.
int orientationFromTiffBlock(const QByteArray &block);

}  // namespace orlin::imageio
