#include "BmpDecoding.h"
#include "ReaderSupport.h"
#include "Readers.h"

#include <climits>

// Windows and OS/2 bitmaps: files with the 14-byte "BM" header and bare DIBs
// that start with the info header. Palette images (1, 2, 4, 8 bits, also RLE4
// and RLE8), 24-bit BGR (also OS/2 RLE24), and 16/32-bit pixels read through
// bit masks. Only the headers, the palette and the pixel data are read, the
// pixels a chunk at a time; every offset and size taken from the file is
// checked against the source's size before use.

namespace orlin::imageio::detail {

LoadResult readBmp(ByteSource &source, const LoadOptions &options, RowSink &sink)
{
    BmpLayout layout;
    const QString error = parseLayout(source, layout);
    QSize fullSize;
    if (layout.width > 0 && layout.height > 0 && layout.width <= INT_MAX && layout.height <= INT_MAX)
        fullSize = QSize(int(layout.width), int(layout.height));
    if (!error.isEmpty())
        return failed(error, fullSize);
    // Refused before anything is sized from the header: a row buffer is
    // at most kMaxImageSide pixels.
    if (layout.width > kMaxImageSide || layout.height > kMaxImageSide || layout.width * layout.height > kMaxImagePixels)
        return failed(QStringLiteral("image too large"), fullSize);

    switch (layout.encoding) {
    case PixelEncoding::Rle4:
    case PixelEncoding::Rle8:
    case PixelEncoding::Rle24: return decodeRle(source, layout, options, sink);
    default: return decodeUncompressed(source, layout, options, sink);
    }
}

}  // namespace orlin::imageio::detail
