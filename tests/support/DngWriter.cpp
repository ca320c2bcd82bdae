#include "DngWriter.h"

#include <QBuffer>
#include <QImageWriter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include <tiffio.h>

namespace orlin::test {

namespace {

// A growing buffer behind libtiff's client callbacks.
struct MemoryFile {
    QByteArray bytes;
    qint64 pos = 0;
};

tsize_t readNothing(thandle_t, tdata_t, tsize_t) { return 0; }

tsize_t writeMemory(thandle_t handle, tdata_t data, tsize_t size)
{
    auto *file = static_cast<MemoryFile *>(handle);
    const qint64 end = file->pos + qint64(size);
    if (end > file->bytes.size())
        file->bytes.resize(qsizetype(end));
    std::memcpy(file->bytes.data() + file->pos, data, size_t(size));
    file->pos = end;
    return size;
}

toff_t seekMemory(thandle_t handle, toff_t offset, int whence)
{
    auto *file = static_cast<MemoryFile *>(handle);
    const qint64 base = whence == SEEK_CUR ? file->pos : whence == SEEK_END ? file->bytes.size() : 0;
    file->pos = base + qint64(offset);
    return toff_t(file->pos);
}

int closeMemory(thandle_t) { return 0; }
toff_t sizeOfMemory(thandle_t handle) { return toff_t(static_cast<MemoryFile *>(handle)->bytes.size()); }
int mapNothing(thandle_t, tdata_t *, toff_t *) { return 0; }
void unmapNothing(thandle_t, tdata_t, toff_t) {}

// 8-bit sRGB to 16-bit linear light.
std::array<quint16, 256> linearTable()
{
    std::array<quint16, 256> table{};
    for (int v = 0; v < 256; ++v) {
        const double c = v / 255.0;
        const double linear = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        table[size_t(v)] = quint16(std::lround(linear * 65535.0));
    }
    return table;
}

// Red on even rows' even columns, blue on odd rows' odd columns, green
// between: the RGGB pattern the directory declares.
int filterColour(int x, int y) { return (y & 1) + (x & 1); }

bool writeRawDirectory(TIFF *tif, const DngContent &content, bool withPreview)
{
    const QImage scene = content.scene.convertToFormat(QImage::Format_RGB32);
    const int w = scene.width();
    const int h = scene.height();
    static const uint8_t dngVersion[4] = {1, 4, 0, 0};
    static const uint8_t backwardVersion[4] = {1, 1, 0, 0};
    static const uint16_t patternDim[2] = {2, 2};
    static const uint8_t pattern[4] = {0, 1, 1, 2};
    static const uint8_t planeColours[3] = {0, 1, 2};
    static const uint32_t whiteLevel[1] = {65535};
    static const float blackLevel[1] = {0.0f};
    // XYZ (D65) to linear sRGB: the camera sees in sRGB's primaries.
    static const float colourMatrix[9] = {3.2406f, -1.5372f, -0.4986f, -0.9689f, 1.8758f,
                                          0.0415f, 0.0557f,  -0.2040f, 1.0570f};
    static const float neutral[3] = {1.0f, 1.0f, 1.0f};

    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, uint32_t(0));
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_CFA));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(content.orientation));
    // Strips under 32 KB keep their byte counts 16-bit, so the directory
    // written ahead of the data (below) does not grow when they are filled in.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(std::max(1, 32768 / (2 * w))));
    TIFFSetField(tif, TIFFTAG_MAKE, "Orlin");
    TIFFSetField(tif, TIFFTAG_MODEL, "Test Camera");
    TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, patternDim);
    TIFFSetField(tif, TIFFTAG_CFAPATTERN, uint16_t(4), pattern);
    TIFFSetField(tif, TIFFTAG_DNGVERSION, dngVersion);
    TIFFSetField(tif, TIFFTAG_DNGBACKWARDVERSION, backwardVersion);
    TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, "Orlin Test Camera");
    TIFFSetField(tif, TIFFTAG_CFAPLANECOLOR, uint16_t(3), planeColours);
    TIFFSetField(tif, TIFFTAG_CFALAYOUT, uint16_t(1));
    TIFFSetField(tif, TIFFTAG_BLACKLEVEL, uint16_t(1), blackLevel);
    TIFFSetField(tif, TIFFTAG_WHITELEVEL, uint16_t(1), whiteLevel);
    TIFFSetField(tif, TIFFTAG_COLORMATRIX1, uint16_t(9), colourMatrix);
    TIFFSetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, uint16_t(21));
    TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, uint16_t(3), neutral);
    if (withPreview) {
        // Filled in by libtiff when the sub-directory is written.
        static const toff_t subDirectory[1] = {0};
        TIFFSetField(tif, TIFFTAG_SUBIFD, uint16_t(1), subDirectory);
    }

    // The directory goes ahead of the data, as cameras write it, so a file
    // cut short keeps its directory and loses pixels.
    if (!TIFFCheckpointDirectory(tif))
        return false;

    static const std::array<quint16, 256> linear = linearTable();
    std::vector<quint16> row(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        const auto *pixels = reinterpret_cast<const QRgb *>(scene.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb c = pixels[x];
            const int channel = filterColour(x, y);
            const int value = channel == 0 ? qRed(c) : channel == 1 ? qGreen(c) : qBlue(c);
            row[size_t(x)] = linear[size_t(value)];
        }
        if (TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) < 0)
            return false;
    }
    return TIFFWriteDirectory(tif) != 0;
}

// A baseline JFIF stream through Qt's own JPEG plugin, so that the writer
// needs nothing beyond Qt and libtiff (a benchmark tool compiles it alone).
QByteArray encodeJpeg(const QImage &image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(quality);
    return writer.write(image.convertToFormat(QImage::Format_RGB32)) ? bytes : QByteArray();
}

// The preview as one strip holding a whole JPEG stream, tables included,
// which is how cameras and converters store it (libtiff's own JPEG
// compression would move the tables out of the strip).
bool writePreviewDirectory(TIFF *tif, const QImage &preview, int quality)
{
    const QByteArray jpeg = encodeJpeg(preview, quality);
    if (jpeg.isEmpty())
        return false;
    static const uint16_t subsampling[2] = {2, 2};
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, uint32_t(FILETYPE_REDUCEDIMAGE));
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(preview.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(preview.height()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_JPEG));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_YCBCR));
    TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, subsampling[0], subsampling[1]);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(preview.height()));
    if (TIFFWriteRawStrip(tif, 0, const_cast<char *>(jpeg.constData()), jpeg.size()) < 0)
        return false;
    return TIFFWriteDirectory(tif) != 0;
}

}  // namespace

QByteArray makeDng(const DngContent &content)
{
    if (content.scene.isNull())
        return {};
    MemoryFile file;
    TIFF *tif = TIFFClientOpen("dng", "wl", &file, readNothing, writeMemory, seekMemory, closeMemory, sizeOfMemory,
                               mapNothing, unmapNothing);
    if (!tif)
        return {};
    const bool withPreview = !content.preview.isNull();
    bool ok = writeRawDirectory(tif, content, withPreview);
    if (ok && withPreview)
        ok = writePreviewDirectory(tif, content.preview, content.previewQuality);
    TIFFClose(tif);
    return ok ? file.bytes : QByteArray();
}

}  // namespace orlin::test
