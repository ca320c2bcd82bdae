/*
 * Builds test fixtures: gradient images whose every pixel comes from colourAt, so a test can
 * recompute the expected colour at any point, plus file helpers, a per-channel colour comparison
 * and a JPEG splicer adding an orientation-only EXIF segment.
 */
#include "TestImages.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

namespace orlin::test {

QRgb colourAt(int x, int y, int w, int h)
{
    // A one-pixel dimension yields 0 rather than dividing by zero; for w=5, x=2 gives 2*255/4 =
    // 127.
    const int r = w > 1 ? x * 255 / (w - 1) : 0;
    const int g = h > 1 ? y * 255 / (h - 1) : 0;
    return qRgb(r, g, 96);
}

QImage gradientImage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = colourAt(x, y, w, h);
    }
    return image;
}

QString writeFile(const QString &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(dir).filePath(name);
    QFile f(path);
    // When opening fails nothing is written, yet the path is still returned.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return path;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool closeColour(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

QByteArray withOrientation(const QByteArray &jpeg, int orientation)
{
    QByteArray tiff("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 18);
    tiff.append(char(orientation)).append(QByteArray("\0\0\0\0\0\0", 6));
    QByteArray app1("\xFF\xE1", 2);
    // Counts the two length bytes, six Exif header bytes and the 25-byte TIFF block: 33, written
    // high byte first.
    const int length = 2 + 6 + int(tiff.size());
    app1.append(char(length >> 8)).append(char(length & 0xff)).append(QByteArray("Exif\0\0", 6)).append(tiff);
    // The segment goes right after the first two bytes, ahead of all existing segments.
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

}  // namespace orlin::test
