#pragma once

#include "ImageLoader.h"

#include <QImage>
#include <QSize>

#include <atomic>
#include <memory>
#include <vector>

class QPainter;

namespace orlin::imageio {

// Resamples to exactly the given size with a linear (triangle) filter. When
// shrinking, the filter widens with the scale so every source pixel counts,
// as a linear interpolation over the covered area. Works on RGB32 and ARGB32
// images and keeps the format. A null or non-positive request gives a null
// image, and so does a cancel flag seen set between rows (null: never).
// It feeds the rows in order to a StreamingResampler, as the loader's
// resampling sink does, so the two give the same pixels.
QImage resampleLinear(const QImage &source, QSize size, const ProgressFn &progress = {},
                      const std::atomic<bool> *cancel = nullptr);

// The image laid onto a plain background of the given colour, as it would
// look drawn over it: Format_RGB32. An image without transparency comes back
// as it is (converted to RGB32 if need be).
QImage flattenOnto(const QImage &image, QRgb fill);

// flattenOnto() one row at a time, for pictures that come row by row: each
// pixel comes out exactly as flattenOnto() makes it from the whole image.
class RowFlattener {
public:
    RowFlattener(int width, QRgb fill);
    ~RowFlattener();
    RowFlattener(const RowFlattener &) = delete;
    RowFlattener &operator=(const RowFlattener &) = delete;

    // width pixels of ARGB32 (not premultiplied) from source laid onto the
    // fill into target, as RGB32. source and target may be the same row.
    void flatten(const QRgb *source, QRgb *target);

private:
    int width_;
    QRgb fill_;
    std::vector<QRgb> row_;
    QImage canvas_;  // row_ as an image, painted by painter_
    std::unique_ptr<QPainter> painter_;
};

// Turns the image by a multiple of 90 degrees counter-clockwise, exactly
// (pixel for pixel, no anti-aliasing). 90 and 270 swap width and height.
// Degrees are taken modulo 360; anything not a multiple of 90 leaves the
// image unchanged.
QImage rotateCounterClockwise(const QImage &source, int degrees, const ProgressFn &progress = {});

}  // namespace orlin::imageio
