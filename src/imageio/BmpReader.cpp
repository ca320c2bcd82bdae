#include "BmpDecoding.h"
#include "ReaderSupport.h"
#include "Readers.h"

#include <QFile>

#include <climits>

// Windows and OS/2 bitmaps: files with the 14-byte "BM" header and bare DIBs
// that start with the info header. Palette images (1, 2, 4, 8 bits, also RLE4
// and RLE8), 24-bit BGR (also OS/2 RLE24), and 16/32-bit pixels read through
// bit masks. The whole file is read into memory; every offset and size taken
// from it is checked against the buffer before use.

namespace orlin::imageio::detail {

LoadResult readBmp(const QString &path, const LoadOptions &options)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return failed(QStringLiteral("cannot open file"));
    const QByteArray file = f.readAll();

    BmpLayout layout;
    if (const QString error = parseLayout(file, layout); !error.isEmpty()) {
        QSize fullSize;
        if (layout.width > 0 && layout.height > 0 && layout.width <= INT_MAX && layout.height <= INT_MAX)
            fullSize = QSize(int(layout.width), int(layout.height));
        return failed(error, fullSize);
    }
    switch (layout.encoding) {
    case PixelEncoding::Rle4:
    case PixelEncoding::Rle8:
    case PixelEncoding::Rle24: return decodeRle(file, layout, options);
    default: return decodeUncompressed(file, layout, options);
    }
}

}  // namespace orlin::imageio::detail
