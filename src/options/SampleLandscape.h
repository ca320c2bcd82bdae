#pragma once

#include <QImage>

namespace orlin {

inline constexpr int kSampleWidth = 98;
inline constexpr int kSampleHeight = 65;

// The sample photograph of the options dialog's example: a small landscape
// (sky, sun, hills, trees and a lake) of 98 x 65 pixels in at most 256
// colours, painted by the program itself. Every call returns the same
// pixels, so the example looks the same on every machine.
QImage sampleLandscape();

// Reduces an image to at most maxColours colours by median cut and returns
// it as an 8-bit indexed image. Deterministic: equal input, equal output.
QImage quantiseMedianCut(const QImage &image, int maxColours = 256);

}  // namespace orlin
