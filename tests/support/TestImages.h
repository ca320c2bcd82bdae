#pragma once

// Fixtures the tests make for themselves: images with known pixels and
// files written into a temporary folder.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace orlin::test {

// A w x h RGB32 image whose pixel (x, y) is colourAt(x, y, w, h): red rises
// left to right, green top to bottom, blue is constant. Asymmetric, so a
// flip or a turn shows.
QImage gradientImage(int w, int h);
QRgb colourAt(int x, int y, int w, int h);

// Writes bytes to dir/name and returns the full path.
QString writeFile(const QString &dir, const QString &name, const QByteArray &bytes);

// Reads a whole file; empty when it cannot be read.
QByteArray readFile(const QString &path);

// JPEG bytes with an EXIF block spliced in after SOI whose only tag is the
// orientation.
QByteArray withOrientation(const QByteArray &jpeg, int orientation);

// True when every channel of a and b differs by at most tolerance.
bool closeColour(QRgb a, QRgb b, int tolerance);

}  // namespace orlin::test
