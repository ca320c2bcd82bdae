#pragma once

#include "settings/SheetSettings.h"

#include <QFont>

namespace orlin {

// Font sizes in points become pixels at the screen's logical resolution, as
// the pages are drawn for the screen; without a screen (command line,
// offscreen tests) 96 dots per inch.
int logicalDpi();

// Points to pixels, rounded like the platform's MulDiv (halves away from 0).
int pointsToPixels(int points, int dpi);

// The header font of the settings: face FntName, FntSize points and the four
// style flags. A missing face falls back to the system's sans serif.
QFont headerFont(const SheetSettings &settings, int dpi);

// The height of a line of text in the font as the platform's text measure
// gives it: ascent and descent each rounded up, so Arial at 16 pixels
// measures 15 + 4 = 19.
int textHeight(const QFont &font);

// Where the baseline lies below the top of a line of text: the ascent
// rounded up.
int textAscent(const QFont &font);

// The caption and footer font: "MS Sans Serif" 8 points, plain, or the
// system's sans serif where that face is missing.
QFont captionFont(int dpi);

}  // namespace orlin
