#pragma once

#include "imageio/ImageLoader.h"

#include <QImage>
#include <QString>

#include <atomic>

namespace orlin {

struct ThumbnailRequest {
    QString path;
    int cellSize = 150;  // M; the thumbnail fits a square of M - 2
    int rotation = 0;    // degrees counter-clockwise, a multiple of 90
    QRgb fill = 0;       // the cell colour: blank thumbnails and transparent areas
};

struct Thumbnail {
    QImage image;  // Format_RGB32, at most (M - 2) on each side after the turn
    imageio::LoadStatus status = imageio::LoadStatus::Failed;
    QString error;

    bool isBlank() const { return status == imageio::LoadStatus::Failed || status == imageio::LoadStatus::Unsupported; }
};

// Loads the image at request.path, shrinks it to fit the box (never
// enlarging), and turns it. The result's size is what fitting the image's
// full size gives, whatever scale the decoder worked at. A file that cannot
// be read gives an (M - 2)-square of the fill colour. progress runs 0..100
// over loading, resampling and turning. Setting *cancel stops the work at
// the next row and gives the blank square with status Failed. Never throws.
// The steps are makeFittedImage's.
Thumbnail makeThumbnail(const ThumbnailRequest &request, const imageio::ProgressFn &progress = {},
                        const std::atomic<bool> *cancel = nullptr);

}  // namespace orlin
