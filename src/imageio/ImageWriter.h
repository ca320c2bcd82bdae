#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace orlin::imageio {

// JPEG (JFIF) of the image at the given quality (1 to 100, clamped), every
// other encoder setting at libjpeg's defaults. Nothing but the JFIF header
// is written: no comment, no EXIF. Empty on failure.
QByteArray encodeJpeg(const QImage &image, int quality);

// Windows bitmap, 24 bits per pixel, uncompressed, bottom-up rows padded to
// four bytes. Empty on failure.
QByteArray encodeBmp(const QImage &image);

// Writes the encoded bytes to path, replacing a file of that name only once
// the new one is complete. Returns false with a reason in *error.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error);

}  // namespace orlin::imageio
