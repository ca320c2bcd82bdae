// Files that are well formed byte for byte but ask a decoder for what is not
// there: palette entries past the palette, and BMP run-length codes that run
// past the row, past the picture or past the end of the file.

#include "DamagedFiles.h"
#include "HandBuiltFormats.h"

namespace orlin::robustness {

namespace {

constexpr int kW = kSampleWidth;
constexpr int kH = kSampleHeight;

// Every index 0..255 in turn, so most fall past a short palette.
std::vector<QByteArray> allIndexRows(int width, int height)
{
    std::vector<QByteArray> rows;
    for (int y = 0; y < height; ++y) {
        QByteArray row(width, '\0');
        for (int x = 0; x < width; ++x)
            row[x] = char((x * 4 + y) % 256);
        rows.push_back(row);
    }
    return rows;
}

QByteArray joined(const std::vector<QByteArray> &rows)
{
    QByteArray out;
    for (const QByteArray &row : rows)
        out += row;
    return out;
}

BmpFields paletteBmp(int headerSize, int bits, int compression, QByteArray pixels, size_t paletteSize = 16)
{
    std::vector<QRgb> palette = samplePalette();
    palette.resize(paletteSize);
    return {headerSize, kW, kH, bits, compression, palette, std::move(pixels)};
}

QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Each row, bottom-up: the codes given, then end of line; end of bitmap
// last unless left out.
QByteArray rleRows(int rows, const QByteArray &perRow, bool endOfBitmap = true)
{
    QByteArray out;
    for (int y = 0; y < rows; ++y)
        out += perRow + bytesOf({0, 0});
    if (endOfBitmap)
        out += bytesOf({0, 1});
    return out;
}

DamagedFile made(const char *name, const char *kind, Damage damage, const QByteArray &bytes)
{
    // Every crafted file is marked Allowed, so a reader that still returns a whole picture for it
    // is not counted as wrong.
    return {QString::fromLatin1(name), QString::fromLatin1(kind), damage, bytes, WholeReading::Allowed};
}

std::vector<DamagedFile> paletteOutOfRange()
{
    const std::vector<QByteArray> rows = allIndexRows(kW, kH);
    std::vector<QRgb> shortPalette = samplePalette();
    // 100 entries, padded with dark grey if the sample has fewer, so the indices 100..255 in the
    // rows fall past the palette.
    shortPalette.resize(100, qRgb(9, 9, 9));
    PcxFields pcx{8, 1, kW, kH, rows, pcxTrailingPalette(shortPalette)};

    std::vector<QRgb> four = samplePalette();
    // Four colours for the first GIF's table; the second GIF is given no table at all.
    four.resize(4);
    return {
        made("bmp-8.index-past-palette.bmp", "bmp-8", Damage::PaletteOutOfRange,
             bmpFile(paletteBmp(40, 8, BmpRgb, bmpIndexRows(rows, 8)))),
        made("bmp-8.two-colour-palette.bmp", "bmp-8", Damage::PaletteOutOfRange,
             bmpFile(paletteBmp(40, 8, BmpRgb, bmpIndexRows(rows, 8), 2))),
        made("bmp-rle8.index-past-palette.bmp", "bmp-rle8", Damage::PaletteOutOfRange,
             bmpFile(paletteBmp(40, 8, BmpRle8, bmpRleRows(rows, 8)))),
        made("bmp-rle4.index-past-palette.rle", "bmp-rle4", Damage::PaletteOutOfRange,
             bmpFile(paletteBmp(40, 4, BmpRle4, bmpRleRows(sampleIndexRows(kW, kH), 4), 2))),
        made("bmp-os2.index-past-palette.dib", "bmp-os2", Damage::PaletteOutOfRange,
             bmpFile(paletteBmp(12, 8, BmpRgb, bmpIndexRows(rows, 8)))),
        made("pcx-8.short-palette.pcx", "pcx-8", Damage::PaletteOutOfRange, pcxFile(pcx)),
        made("dcx.short-palette.dcx", "dcx", Damage::PaletteOutOfRange, dcxFile(pcxFile(pcx))),
        made("gif.index-past-table.gif", "gif", Damage::PaletteOutOfRange, gifFile({kW, kH, four, joined(rows)})),
        made("gif.no-colour-table.gif", "gif", Damage::PaletteOutOfRange, gifFile({kW, kH, {}, joined(rows)})),
    };
}

std::vector<DamagedFile> runsPastEnd()
{
    // Both wrap raw codes in a BMP with the default 16-entry palette, so only the codes carry the
    // damage.
    auto rle8 = [](const QByteArray &codes) { return bmpFile(paletteBmp(40, 8, BmpRle8, codes)); };
    auto rle4 = [](const QByteArray &codes) { return bmpFile(paletteBmp(40, 4, BmpRle4, codes)); };
    QByteArray absolute8 = bytesOf({0, 255});  // 255 literal indices in a row of 64
    absolute8 += QByteArray(256, char(3));     // 255 and a pad byte
    const QByteArray deltaPastCorner = bytesOf({4, 1, 0, 2, 255, 255, 10, 2, 0, 2, 255, 255, 10, 3, 0, 1});
    return {
        made("bmp-rle8.run-past-row.bmp", "bmp-rle8", Damage::RunsPastEnd, rle8(rleRows(kH, bytesOf({255, 5})))),
        made("bmp-rle8.absolute-past-row.bmp", "bmp-rle8", Damage::RunsPastEnd, rle8(rleRows(kH, absolute8))),
        made("bmp-rle8.delta-past-corner.bmp", "bmp-rle8", Damage::RunsPastEnd, rle8(deltaPastCorner)),
        made("bmp-rle8.rows-past-top.bmp", "bmp-rle8", Damage::RunsPastEnd,
             rle8(rleRows(kH * 3, bytesOf({64, 7}), false))),
        made("bmp-rle8.absolute-past-file.bmp", "bmp-rle8", Damage::RunsPastEnd,
             rle8(bytesOf({4, 1, 0, 200, 1, 2, 3, 4, 5, 6}))),
        made("bmp-rle8.count-without-value.bmp", "bmp-rle8", Damage::RunsPastEnd,
             rle8(rleRows(3, bytesOf({64, 2}), false) + bytesOf({40}))),
        made("bmp-rle4.run-past-row.rle", "bmp-rle4", Damage::RunsPastEnd, rle4(rleRows(kH, bytesOf({255, 0x12})))),
        made("bmp-rle4.absolute-past-row.rle", "bmp-rle4", Damage::RunsPastEnd,
             rle4(rleRows(kH, bytesOf({0, 255}) + QByteArray(128, char(0x34))))),
        made("bmp-rle4.absolute-past-file.rle", "bmp-rle4", Damage::RunsPastEnd,
             rle4(bytesOf({8, 0x11, 0, 200, 0x12, 0x34, 0x56}))),
        made("bmp-rle4.delta-past-corner.rle", "bmp-rle4", Damage::RunsPastEnd, rle4(deltaPastCorner)),
    };
}

}  // namespace

std::vector<DamagedFile> craftedDamage()
{
    // The palette cases come first and the run cases are moved in after them; nothing relies on
    // this order except the order of the list.
    std::vector<DamagedFile> all = paletteOutOfRange();
    for (DamagedFile &d : runsPastEnd())
        all.push_back(std::move(d));
    return all;
}

}  // namespace orlin::robustness
