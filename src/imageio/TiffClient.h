#pragma once

// libtiff reading from a ByteSource: the handle's callbacks read through a
// ByteCursor, never map the file, and keep libtiff's messages off stderr.

#include "ByteSource.h"

#include <tiffio.h>

#include <QString>

#include <memory>

namespace orlin::imageio::detail {

// What the callbacks read from, and the first error libtiff reported.
struct TiffClient {
    explicit TiffClient(ByteSource &source) : cursor(source) {}
    ByteCursor cursor;
    QString firstError;
};

struct TiffCloser {
    void operator()(TIFF *tif) const { TIFFClose(tif); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// Opens the first directory of the client's source for reading. No single
// buffer libtiff allocates through this handle may exceed maxSingleAlloc
// bytes, whatever sizes the file claims. Null when the source is not a
// TIFF libtiff can read; client.firstError then says why, when it can.
TiffPtr openTiff(TiffClient &client, tmsize_t maxSingleAlloc);

}  // namespace orlin::imageio::detail
