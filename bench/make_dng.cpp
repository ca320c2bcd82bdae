// orlin-make-dng: a camera-sized DNG made from a photo, for the RAW rows of
// bench/formats-bench.sh.
//
//   orlin-make-dng [--preview] PHOTO OUT.dng
//
// The photo becomes the scene of the raw mosaic at its own size; with
// --preview the photo itself is also stored as the full-size preview JPEG,
// as cameras store theirs.

#include "DngWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool preview = args.removeAll(QStringLiteral("--preview")) > 0;
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: orlin-make-dng [--preview] PHOTO OUT.dng\n");
        return 2;
    }
    const QImage photo(args[0]);
    if (photo.isNull()) {
        std::fprintf(stderr, "orlin-make-dng: cannot read %s\n", qPrintable(args[0]));
        return 1;
    }
    orlin::test::DngContent content;
    content.scene = photo.convertToFormat(QImage::Format_RGB32);
    if (preview)
        content.preview = content.scene;
    const QByteArray dng = orlin::test::makeDng(content);
    QFile out(args[1]);
    if (dng.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(dng) != dng.size()) {
        std::fprintf(stderr, "orlin-make-dng: cannot write %s\n", qPrintable(args[1]));
        return 1;
    }
    return 0;
}
