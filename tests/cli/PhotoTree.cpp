/*
 * Builds a fixed folder tree of small one-colour PNGs and non-image files under a base folder, and
 * reports which colour each image was filled with. The constructor makes the folders first and
 * only then writes each image in kImages at its relative path, because x.png can only be saved
 * once 2024/roll1 exists. colourOf looks an image up by file name alone, so it relies on no two
 * entries sharing a name across folders.
 */
#include "PhotoTree.h"

#include "TestImages.h"

#include <QDir>

namespace orlin::test {

namespace {

// Path relative to the tree root, and the fill the image gets.
struct TreeImage {
    const char *path;
    QRgb colour;
};

const TreeImage kImages[] = {
    {"a.png", qRgb(255, 0, 0)},       {"b.png", qRgb(255, 128, 0)},  {"2024/y.png", qRgb(255, 0, 160)},
    {"2024/roll1/x.png", qRgb(160, 0, 0)}, {"2025/z.png", qRgb(255, 255, 0)},
};

}  // namespace

bool writeSolidPng(const QString &path, QRgb colour)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    // The save result goes back to the caller; the constructor does not check it.
    return image.save(path, "PNG");
}

PhotoTree::PhotoTree(const QString &base) : root_(QDir(base).filePath(QStringLiteral("Photos")))
{
    for (const char *folder : {"2024/roll1", "2025", "empty"})
        QDir(root_).mkpath(QLatin1String(folder));
    for (const TreeImage &image : kImages)
        writeSolidPng(path(QLatin1String(image.path)), image.colour);
    writeFile(root_, QStringLiteral("notes.txt"), "not an image");
    writeFile(path(QStringLiteral("empty")), QStringLiteral("readme.txt"), "nothing to see");
}

QString PhotoTree::path(const QString &below) const { return QDir(root_).filePath(below); }

QRgb PhotoTree::colourOf(const QString &imageName)
{
    for (const TreeImage &image : kImages) {
        // Compares only the last path section, so "2024/roll1/x.png" answers to "x.png".
        if (QString::fromLatin1(image.path).section(QLatin1Char('/'), -1) == imageName)
            return image.colour;
    }
    // An unknown name gives 0 instead of failing.
    return 0;
}

}  // namespace orlin::test
