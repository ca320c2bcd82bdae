#pragma once

// A camera RAW opened through LibRaw over a ByteSource, set up the same way
// for the reader and the header probe: LibRaw's messages kept off stderr,
// and the size and orientation read the way the rest of the layer wants
// them.

#include "RawDataStream.h"

#include <libraw/libraw.h>

#include <QSize>
#include <QString>

#include <memory>

namespace orlin::imageio::detail {

class RawFile {
public:
    RawFile(ByteSource &source, qint64 windowBytes);
    RawFile(const RawFile &) = delete;
    RawFile &operator=(const RawFile &) = delete;

    // Identifies the file (metadata only, no pixels): LIBRAW_SUCCESS or
    // LibRaw's error code.
    int open();

    LibRaw &processor() { return *processor_; }
    const LibRaw &processor() const { return *processor_; }
    RawDataStream &stream() { return stream_; }

    // The size LibRaw develops the whole image to, as stored: not turned by
    // the orientation (the layer's readers never turn), but with the
    // stretch of non-square pixels and the unrotation of Fuji's 45-degree
    // sensors that development applies.
    QSize developedSize() const;

    // The orientation LibRaw found, as the EXIF value that turns the image
    // upright: 1, 3, 6 or 8; 0 for none, or a mirrored one.
    int exifOrientation() const;

private:
    // Declared first: LibRaw reads through the stream until it is gone.
    RawDataStream stream_;
    std::unique_ptr<LibRaw> processor_;
};

// LibRaw's text for one of its error codes.
QString rawErrorText(int code);

}  // namespace orlin::imageio::detail
