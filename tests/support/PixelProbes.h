#pragma once

// Checking decoded images at chosen pixels, with messages that show the
// colours in hex.

#include "imageio/ImageLoader.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orlin::test {

// Plain colours for fixtures, and a background no decoder produces by chance.
namespace colours {
constexpr QRgb kBackground = qRgb(1, 2, 3);
constexpr QRgb kRed = qRgb(255, 0, 0);
constexpr QRgb kGreen = qRgb(0, 255, 0);
constexpr QRgb kBlue = qRgb(0, 0, 255);
constexpr QRgb kWhite = qRgb(255, 255, 255);
constexpr QRgb kBlack = qRgb(0, 0, 0);
}  // namespace colours

struct Probe {
    int x;
    int y;
    QRgb colour;
};

inline std::string hex(QRgb c)
{
    return QString::number(c, 16).rightJustified(8, QLatin1Char('0')).toStdString();
}

// Every probe must lie inside the image and have exactly its colour.
inline void expectPixels(const QImage &image, const std::vector<Probe> &probes)
{
    for (const Probe &p : probes) {
        SCOPED_TRACE(testing::Message() << "pixel " << p.x << "," << p.y);
        ASSERT_TRUE(image.valid(p.x, p.y));
        EXPECT_EQ(hex(image.pixel(p.x, p.y)), hex(p.colour));
    }
}

// Writes data to dir/name and loads it as the image layer would.
inline imageio::LoadResult loadBytes(const QTemporaryDir &dir, const char *name, const QByteArray &data,
                                     const imageio::LoadOptions &options = {})
{
    QFile f(dir.filePath(QString::fromLatin1(name)));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(data);
    f.close();
    return imageio::loadImage(f.fileName(), options);
}

}  // namespace orlin::test
