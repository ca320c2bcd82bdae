#pragma once

// A small folder tree of tiny one-colour PNGs that the folder tests walk:
//
//   Photos/a.png  Photos/b.png  Photos/notes.txt
//   Photos/2024/y.png
//   Photos/2024/roll1/x.png
//   Photos/2025/z.png
//   Photos/empty/readme.txt        (no images: no sheet of its own)
//
// Every image has a colour of its own, far from the page's blues and
// whites, so a page shows where each landed.

#include <QImage>
#include <QString>
#include <QStringList>

namespace orlin::test {

class PhotoTree {
public:
    // Makes the tree under base (base/Photos/...).
    explicit PhotoTree(const QString &base);

    QString root() const { return root_; }             // base/Photos
    QString path(const QString &below) const;          // base/Photos/below
    static QRgb colourOf(const QString &imageName);  // "a.png" to its fill

    // The images as a --recursive run takes them: a folder's own first,
    // then each subfolder's tree, subfolders in name order.
    static QStringList imagesInWalkOrder() { return {"a.png", "b.png", "y.png", "x.png", "z.png"}; }

private:
    QString root_;
};

// One-colour PNG of 8 x 8 pixels at path.
bool writeSolidPng(const QString &path, QRgb colour);

}  // namespace orlin::test
