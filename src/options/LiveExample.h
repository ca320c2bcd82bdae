#pragma once

// The options dialog's example of one cell: the header line as typed and a
// single cell with the sample photograph, its frames and a caption box,
// drawn at the pixel scale of the pages into a picture of fixed size.

#include "settings/SheetSettings.h"

#include <QFont>
#include <QImage>
#include <QString>

namespace orlin {

inline constexpr int kExampleWidth = 223;
inline constexpr int kExampleHeight = 246;

// What the example shows, taken from the dialog's controls.
struct ExampleInput {
    int cellSize = 150;  // th: the side of the cell square
    QString headerText;  // drawn literally: "$n", "$p" and "$t" stay
    QFont headerFont;    // sized in pixels, as headerFont() makes it
    Colour headerColour = 0xFFFFFF;
    Colour background = 0xC08000;
    Colour cell = 0xFDAB00;
    Colour captionBox = 0x956500;
    Colour captionText = 0xFFFF00;
    Colour innerBorder = 0x000000;
    Colour outerBorder = 0xFFFFFF;
};

// Where the parts of the example stand for a cell size and a measured
// header text height.
struct ExampleGeometry {
    int x0;           // left edge of the cell; negative when th > 223
    int headerBand;   // header text height + 10: the top of the cell
    int photoHeight;  // sh = Round(th / 1.5)
    int photoTop;     // sy = Round((th - sh) / 2) + headerBand
};
ExampleGeometry exampleGeometry(int cellSize, int headerTextHeight);

struct ExampleDrawing {
    QImage image;    // kExampleWidth x kExampleHeight; what falls outside is cut
    int headerBand;  // the band the sizing-mode coupling uses
};

// Draws the example with sample (any size) scaled into the cell.
ExampleDrawing drawLiveExample(const ExampleInput &input, const QImage &sample);

// The caption font of the example: "Tahoma" 8 points, plain (the system's
// sans serif where that face is missing), sized at dpi.
QFont exampleCaptionFont(int dpi);

// The sample as the example loads it each time: the stored picture written
// as a device-independent bitmap into memory and read back with its format
// detected from the content.
QImage loadSample(const QImage &stored);

}  // namespace orlin
