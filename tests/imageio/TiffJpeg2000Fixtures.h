#pragma once

// Fixtures for the TIFF and JPEG 2000 bounds tests: codestreams and TIFFs
// that declare more than their bytes hold, written byte by byte, and good
// files encoded by OpenJPEG and libtiff.

#include <QByteArray>
#include <QImage>
#include <QTemporaryDir>

#include <openjpeg.h>
#include <tiffio.h>

namespace orlin::test {

QByteArray bigEndian32(quint32 v);

// ---- JPEG 2000 written byte by byte ------------------------------------------

struct J2kDeclaration {
    quint32 width = 16;
    quint32 height = 16;
    quint32 tileWidth = 16;
    quint32 tileHeight = 16;
    int components = 1;
    int levels = 0;
    int precinct = -1;      // precincts of the main header's COD, 2^precinct a side
    int tilePrecinct = -1;  // when not negative, a COD in the tile-part header
    int dataBytes = 16;
};

// SOC, SIZ, COD (64 x 64 code-blocks, reversible), QCD, one tile-part (SOT,
// its header, SOD, zeros), EOC.
QByteArray j2kDeclaring(const J2kDeclaration &declaration);

// The codestream (bare or in a JP2) with its SIZ image and tile sizes set anew.
QByteArray withSiz(QByteArray file, quint32 width, quint32 height, quint32 tileWidth, quint32 tileHeight);

// ---- JPEG 2000 encoded by OpenJPEG ---------------------------------------------

struct J2kEncoding {
    OPJ_CODEC_FORMAT codec = OPJ_CODEC_J2K;
    int resolutions = 3;
    int tile = 0;  // tiled when not 0
};

// A lossless RGB (RGBA when the image has alpha) encoding of image.
QByteArray encodeJpeg2000(const QImage &image, const J2kEncoding &encoding);

// ---- TIFF --------------------------------------------------------------------

struct TiffLayout {
    uint16_t compression = COMPRESSION_LZW;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    uint32_t rowsPerStrip = 0;  // 0: libtiff's default
    uint32_t tile = 0;          // tiled when not 0
};

// An 8-bit RGB TIFF of image, written by libtiff into dir.
QByteArray encodeTiff(const QTemporaryDir &dir, const QImage &image, const TiffLayout &layout);

// A TIFF declaring width x height in one strip of the given compression
// whose data is 20 bytes; samples of bits each.
QByteArray tiffClaimingOneStrip(quint32 width, quint32 height, quint16 samples, quint16 bits, quint16 compression);

}  // namespace orlin::test
