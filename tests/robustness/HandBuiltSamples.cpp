// BMP, PCX and DCX samples in the layouts the readers handle separately:
// 24-bit, palette, both run-length codings and the OS/2 header; PCX with
// the 256-colour palette and with three colour planes.

#include "HandBuiltFormats.h"
#include "SampleFiles.h"

#include "imageio/ImageWriter.h"
#include "support/TestImages.h"

#include <algorithm>

namespace orlin::robustness {

QImage samplePicture()
{
    // Starts from the test gradient and adds noise that repeats identically on each call.
    QImage image = test::gradientImage(kSampleWidth, kSampleHeight);
    quint32 state = 20240611;
    auto noisy = [&state](int channel) {
        // A linear congruential step; its top four bits give 0..15, and subtracting 8 shifts each
        // channel by -8..7 before clamping to 0..255.
        state = state * 1664525u + 1013904223u;
        return std::clamp(channel + int(state >> 28) - 8, 0, 255);
    };
    for (int y = 0; y < kSampleHeight; ++y) {
        for (int x = 0; x < kSampleWidth; ++x) {
            const QRgb c = image.pixel(x, y);
            image.setPixel(x, y, qRgb(noisy(qRed(c)), noisy(qGreen(c)), noisy(qBlue(c))));
        }
    }
    return image;
}

std::vector<QRgb> samplePalette()
{
    std::vector<QRgb> colours;
    for (int i = 0; i < 16; ++i)
        colours.push_back(qRgb(i * 17, 255 - i * 13, (i * 71) % 256));
    return colours;
}

std::vector<QByteArray> sampleIndexRows(int width, int height)
{
    std::vector<QByteArray> rows;
    for (int y = 0; y < height; ++y) {
        QByteArray row(width, '\0');
        for (int x = 0; x < width; ++x)
            row[x] = char((x / 8 + 2 * (y / 6)) % 16);
        rows.push_back(row);
    }
    return rows;
}

namespace {

QByteArray paletteBmp(int headerSize, int bits, int compression)
{
    const std::vector<QByteArray> rows = sampleIndexRows(kSampleWidth, kSampleHeight);
    BmpFields fields;
    fields.headerSize = headerSize;
    fields.width = kSampleWidth;
    fields.height = kSampleHeight;
    fields.bits = bits;
    fields.compression = compression;
    fields.palette = samplePalette();
    // Uncompressed files store the raw index rows; either run-length coding gets the RLE rows at
    // the same bit depth.
    fields.pixels = compression == BmpRgb ? bmpIndexRows(rows, bits) : bmpRleRows(rows, bits);
    return bmpFile(fields);
}

QByteArray palettePcx()
{
    PcxFields fields;
    fields.width = kSampleWidth;
    fields.height = kSampleHeight;
    fields.lines = sampleIndexRows(kSampleWidth, kSampleHeight);
    std::vector<QRgb> palette = samplePalette();
    // Pads the 16 colours with black to the 256 entries of a full trailing palette.
    palette.resize(256, qRgb(0, 0, 0));
    fields.trailer = pcxTrailingPalette(palette);
    return pcxFile(fields);
}

// Three planes a line: all the reds, then the greens, then the blues.
QByteArray rgbPcx()
{
    const QImage picture = samplePicture();
    PcxFields fields;
    fields.planes = 3;
    fields.width = kSampleWidth;
    fields.height = kSampleHeight;
    for (int y = 0; y < kSampleHeight; ++y) {
        QByteArray line;
        for (int shift : {16, 8, 0}) {
            // Shifts of 16, 8 and 0 take the red, green and blue bytes out of the QRgb. At the
            // default 8 bits, each plane fills width bytes of the line.
            for (int x = 0; x < kSampleWidth; ++x)
                line.append(char((picture.pixel(x, y) >> shift) & 0xff));
        }
        fields.lines.push_back(line);
    }
    return pcxFile(fields);
}

}  // namespace

std::vector<SampleFile> handBuiltSamples()
{
    // Each sample is a name, a file extension and the file's bytes. The RLE4 and OS/2 samples
    // carry the rle and dib extensions, and the DCX sample wraps the same palette PCX.
    return {
        {"bmp-24", "bmp", imageio::encodeBmp(samplePicture())},
        {"bmp-8", "bmp", paletteBmp(40, 8, BmpRgb)},
        {"bmp-rle8", "bmp", paletteBmp(40, 8, BmpRle8)},
        {"bmp-rle4", "rle", paletteBmp(40, 4, BmpRle4)},
        {"bmp-os2", "dib", paletteBmp(12, 8, BmpRgb)},
        {"pcx-8", "pcx", palettePcx()},
        {"pcx-24", "pcx", rgbPcx()},
        {"dcx", "dcx", dcxFile(palettePcx())},
    };
}

}  // namespace orlin::robustness
