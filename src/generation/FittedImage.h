#pragma once

// The one way the engine turns a file into a picture of a given box: the
// page cells and the desktop program's preview panes both come through here.

#include "imageio/ImageLoader.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>

namespace orlin {

struct FittedImageRequest {
    QString path;
    QSize box;         // the image is shrunk to fit it, aspect kept, never enlarged
    int rotation = 0;  // degrees counter-clockwise, a multiple of 90
    // true: fit the box as it stands once the image is turned (a pane of a
    // fixed shape); false: fit it before the turn (a square cell, where it
    // makes no difference).
    bool fitAfterTurn = false;
    // Pixels the file could not give, transparent areas (unless keepAlpha)
    // and the blank box take this colour.
    QRgb fill = qRgb(255, 255, 255);
    // Keep transparency (Format_ARGB32) for a caller that draws the image
    // over a background of its own, instead of laying it onto fill.
    bool keepAlpha = false;
    // A file that cannot be read gives the fitted box in fill instead of a
    // null image.
    bool blankWhenUnreadable = false;
};

struct FittedImage {
    // Format_RGB32 (Format_ARGB32 with keepAlpha when the file has
    // transparency), its size what fitting fullSize gives, turned. Null
    // when nothing could be read and no blank was asked for.
    QImage image;
    imageio::LoadStatus status = imageio::LoadStatus::Failed;
    QString error;   // why, when status is not Ok
    QSize fullSize;  // the image's own size in the file; invalid when unknown
};

// Loads request.path no larger than the fitted size needs (shrinking while
// decoding where the format allows), resamples it to exactly the size that
// fitting its full size gives, whatever scale the decoder worked at, and
// turns it. A partial file (LoadStatus::Partial) gives its picture with
// fill where the file failed. progress runs 0..100 over loading,
// resampling and turning. Once *cancel is set (from any thread) the work
// stops at the next row: status Failed, error imageio::kCancelledError,
// and a blank or null image as for an unreadable file. Never throws.
FittedImage makeFittedImage(const FittedImageRequest &request, const imageio::ProgressFn &progress = {},
                            const std::atomic<bool> *cancel = nullptr);

// The image a small preview pane shows: fitted so that, once turned by
// rotation degrees counter-clockwise, it fits box; transparency kept; a
// partial file shows what was decoded. Null when the file is not a readable
// image or cancel was set. progress and cancel as for makeFittedImage.
QImage makePreviewImage(const QString &path, QSize box, int rotation, const imageio::ProgressFn &progress = {},
                        const std::atomic<bool> *cancel = nullptr);

}  // namespace orlin
