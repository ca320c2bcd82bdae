#pragma once

// What a JPEG decode may cost, worked out from the header before libjpeg
// commits to it. A baseline file decodes row by row; a progressive or
// multi-scan one first gathers the coefficients of every block of the image
// and only then produces rows, so its memory follows the declared size and
// its time the number of scans, neither of which the file's length bounds.

#include <QtGlobal>

#include <cstdio>

#include <jpeglib.h>

namespace orlin::imageio::detail {

// More scans than any encoder writes (a progressive file has about ten; the
// finest possible split of every coefficient bit stays well below this).
// Each scan may walk every block of the image, so a file that repeats a scan
// thousands of times costs minutes; past this many the decode stops.
inline constexpr int kMaxJpegScans = 500;

// libjpeg warns, once per coefficient and component, when a scan refines
// bits that no earlier scan sent, and goes on. An encoder never writes
// that; repeating a scan of the file does, for every repeat. Past this many
// warnings (a few scans' worth) the decode stops.
inline constexpr int kMaxBogusProgressionWarnings = 256;

// The bytes libjpeg will allocate for its whole-image coefficient arrays
// once jpeg_start_decompress runs: zero for a single-scan (baseline) file,
// which needs none. cinfo must have read its header. The arrays hold every
// block at full resolution, so shrinking while decoding does not make them
// smaller.
qint64 coefficientBufferBytes(const jpeg_decompress_struct &cinfo);

// A ceiling for libjpeg's own memory limit (max_memory_to_use): the
// coefficient arrays plus room for everything libjpeg allocates before them
// (tables, the input buffer, the few rows each stage keeps). libjpeg checks
// the limit when it allocates the arrays and errors out instead of going
// past it. cinfo must have its output dimensions worked out.
qint64 jpegMemoryLimit(const jpeg_decompress_struct &cinfo, qint64 coefficientBytes);

}  // namespace orlin::imageio::detail
