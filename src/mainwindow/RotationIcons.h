#pragma once

// The images of the rotation buttons, drawn rather than shipped as files;
// the main window and the preview window show the same ones.

#include <QColor>
#include <QIcon>

namespace orlin {

enum class RotationGlyph { Upright, TurnLeft, HalfTurn, TurnRight };

// The glyph in colour on a transparent square of size pixels (drawn on a
// 16-pixel grid and scaled).
QIcon rotationIcon(RotationGlyph glyph, const QColor &colour, int size = 16);

}  // namespace orlin
