#pragma once

// Small valid images of every layout the program reads, made while the
// test runs: the sources the damaged files are cut, flipped and renamed from.

#include <QByteArray>
#include <QImage>
#include <QRgb>
#include <QString>

#include <vector>

namespace orlin::robustness {

struct SampleFile {
    QString kind;       // "png-interlaced", "bmp-rle4", ...: names its damaged copies
    QString extension;  // without the dot; chooses the reader
    QByteArray bytes;
};

inline constexpr int kSampleWidth = 64;
inline constexpr int kSampleHeight = 48;

// Every sample: librarySamples() then handBuiltSamples().
std::vector<SampleFile> sampleFiles();

// Written by libjpeg, libpng, giflib, libtiff and OpenJPEG (and the
// program's own JPEG writer).
std::vector<SampleFile> librarySamples();

// BMP, PCX and DCX layouts built byte by byte.
std::vector<SampleFile> handBuiltSamples();

// The picture of the RGB samples: the tests' gradient with a little noise
// from a fixed generator, so that it compresses like a photo rather than to
// a few bytes and cuts land inside the compressed data.
QImage samplePicture();

// The 16 colours and the pattern of indices the palette samples share:
// bands a few pixels wide, so run-length coders find runs.
std::vector<QRgb> samplePalette();
std::vector<QByteArray> sampleIndexRows(int width, int height);

}  // namespace orlin::robustness
