/*
 * Computes the size of an image shrunk to fit a box with its aspect kept, by the rules its
 * declaration lists.
 */
#include "FitGeometry.h"

#include "Rounding.h"

namespace orlin {

QSize fitIntoBox(QSize source, int boxWidth, int boxHeight)
{
    const int w = source.width();
    const int h = source.height();
    if (w <= 0 || h <= 0 || boxWidth <= 0 || boxHeight <= 0)
        return source;
    if (w <= boxWidth && h <= boxHeight)
        return source;
    const double g = double(w) / h;
    int newW;
    int newH;
    // A 4000x3000 image in a 200x200 box: 1.0 is not above g = 1.333, so width 200 and height
    // Round(150) = 150.
    if (double(boxWidth) / boxHeight > g) {
        newH = boxHeight;
        newW = roundHalfEven(g * boxHeight);
    } else {
        newW = boxWidth;
        newH = roundHalfEven(boxWidth / g);
    }
    if (newW == 0)
        newW = w;
    if (newH == 0)
        newH = h;
    return {newW, newH};
}

}  // namespace orlin
