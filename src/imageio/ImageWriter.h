#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QString>

class QSaveFile;

namespace orlin::imageio {

// JPEG (JFIF) of the image at the given quality (1 to 100, clamped), every
// other encoder setting at libjpeg's defaults. Nothing but the JFIF header
// is written: no comment, no EXIF. Empty on failure.
QByteArray encodeJpeg(const QImage &image, int quality);

// Windows bitmap, 24 bits per pixel, uncompressed, bottom-up rows padded to
// four bytes. Empty on failure.
QByteArray encodeBmp(const QImage &image);

// PNG of the image, 8 bits per channel RGB, lossless: decoded, it gives back
// every pixel exactly. No text chunks, no time stamp. Empty on failure.
QByteArray encodePng(const QImage &image);

// Writes all of bytes to an open device, writing again after a short write.
// Returns false with the device's reason in *error (the system's, such as
// "No space left on device", for a file).
bool writeAll(QIODevice &device, const QByteArray &bytes, QString *error);

// Opens file (unbuffered, so every failing write is seen with its reason)
// to replace the file at its path once committed; a device or FIFO in that
// place (or at the end of a link there) is refused as "not a regular file".
// Returns false with the reason in *error.
bool openForReplacing(QSaveFile &file, QString *error);

// Writes the encoded bytes to path, replacing a file of that name only once
// the new one is complete; a device or FIFO in its place is left alone.
// Returns false with the system's reason in *error.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error);

}  // namespace orlin::imageio
