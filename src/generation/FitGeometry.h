#pragma once

#include <QSize>

namespace orlin {

// The size an image of the given size takes when shrunk to fit a box of
// boxWidth x boxHeight with its aspect kept; it is never enlarged.
// - a side of 0 leaves the size as it is;
// - an image that fits already keeps its size;
// - relatively taller than the box: height = box height, width = Round(g x H);
//   otherwise (also when equal): width = box width, height = Round(W / g),
//   g = w / h, Round to even on halves;
// - a side that rounds to 0 keeps the source's length on that side.
QSize fitIntoBox(QSize source, int boxWidth, int boxHeight);

}  // namespace orlin
