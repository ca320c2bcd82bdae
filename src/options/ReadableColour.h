#pragma once

// Texts drawn in a fixed colour (the JPEG quality figure in blue) must stay
// readable on whatever background the desktop's palette gives: on a dark
// one, pure blue nearly vanishes.

#include <QColor>

namespace orlin {

// The contrast ratio of two colours as the Web Content Accessibility
// Guidelines define it: 1 (none) to 21 (black on white).
double contrastRatio(const QColor &a, const QColor &b);

// wanted when it stands out from background by at least minimumRatio;
// otherwise wanted mixed with white (on a dark background) or black (on a
// light one), as little as reaches the ratio, so it keeps its hue.
QColor readableOn(const QColor &background, const QColor &wanted, double minimumRatio = 4.5);

}  // namespace orlin
