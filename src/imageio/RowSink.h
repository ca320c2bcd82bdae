#pragma once

// Where a reader puts the rows it decodes. A reader never builds the final
// picture itself: it hands each row to a sink, which either collects the
// rows into an image of the decoded size or resamples them, row by row as
// they arrive, into the size the caller asked for (LoadOptions::resampleTo),
// so that an image larger than that size is never held whole.

#include "ImageLoader.h"

#include <QImage>
#include <QSize>

#include <memory>

namespace orlin::imageio {

class RowSink {
public:
    virtual ~RowSink() = default;

    // Called once, before the first row. decoded: the size the rows come in
    // (smaller than fullSize when the reader shrank while decoding). hasAlpha:
    // rows carry transparency. Returns false when the sink cannot take an
    // image of that size; the reader then fails with "image too large".
    virtual bool start(QSize decoded, QSize fullSize, bool hasAlpha) = 0;

    // Row y (0 is the top) of decoded.width() pixels, 0xAARRGGBB, not
    // premultiplied; alpha 0xff when the image has no transparency. Rows may
    // come in any order (bottom-up files, interlaced passes); a row given
    // twice keeps its first delivery, and a y outside the image is ignored.
    virtual void putRow(int y, const QRgb *pixels) = 0;

    // Row y, width pixels (decoded.width()) all of one colour: the same as
    // putRow with such a row, at a cost that does not grow with the width
    // in the sinks that resample (a reader filling a huge, nearly empty
    // picture puts many).
    virtual void putUniformRow(int y, QRgb colour, int width);

    // How many distinct rows have been put so far.
    virtual int rowsPut() const = 0;

    // The picture: rows never put take background. Format_RGB32, or
    // Format_ARGB32 when the rows carry transparency and the sink keeps it.
    // Null when start() was never called or failed, or memory ran out.
    virtual QImage finish(QRgb background) = 0;
};

// The sink loadImage() gives a reader for these options: one that resamples
// to options.resampleTo(fullSize) when that is set, else one that collects
// the decoded rows as they are.
std::unique_ptr<RowSink> makeRowSink(const LoadOptions &options);

}  // namespace orlin::imageio
