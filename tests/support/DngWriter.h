#pragma once

// Small DNG files written through libtiff, for the camera RAW tests and for
// benchmarks that need RAW files of a real camera's size: a colour filter
// mosaic of a known scene, and optionally a preview JPEG of a picture of
// the caller's choice, as cameras and converters store them.

#include <QByteArray>
#include <QImage>

namespace orlin::test {

struct DngContent {
    // The scene in sRGB colours. The raw image has its size and holds it
    // through an RGGB colour filter mosaic, 16 bits a sample, in linear light
    // (white 65535, black 0), with a colour matrix that makes the camera's
    // colours those of linear sRGB and a neutral white balance.
    QImage scene;
    // The TIFF Orientation of the raw image's directory (1 to 8).
    int orientation = 1;
    // When not null: stored as a baseline JPEG in a sub-directory of the raw
    // image (NewSubFileType 1), at its own size and as it is, unturned,
    // the way cameras store their previews.
    QImage preview;
    int previewQuality = 90;
};

// The bytes of a DNG (version 1.4) holding the content, the raw image in
// the first directory. Empty when the scene is null or libtiff fails.
QByteArray makeDng(const DngContent &content);

}  // namespace orlin::test
