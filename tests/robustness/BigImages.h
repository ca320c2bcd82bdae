#pragma once

// Photo-sized files for the memory bounds, written one row at a time so the
// test itself never holds the picture: a smooth gradient plus noise, which
// compresses about as badly as a photo does.

#include <QString>

namespace orlin::robustness {

// 8-bit RGB PNG, zlib level 1.
bool writeBigPng(const QString &path, int width, int height);

// 8-bit RGB TIFF, LZW, 16 rows a strip.
bool writeBigLzwTiff(const QString &path, int width, int height);

}  // namespace orlin::robustness
