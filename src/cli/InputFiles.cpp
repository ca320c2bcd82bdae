#include "InputFiles.h"

#include "imageio/ImageFormat.h"
#include "imageio/ImageHeader.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QtConcurrent>

#include <algorithm>

namespace orlin::cli {

QStringList imageFilePatterns()
{
    // Every extension a reader claims.
    return imageio::supportedFilePatterns();
}

namespace {

QStringList filesOfFolder(const QString &folder)
{
    QDir dir(folder);
    QStringList names = dir.entryList(imageFilePatterns(), QDir::Files | QDir::Readable, QDir::NoSort);
    // Name order as a person reads it: IMG_2 before IMG_10.
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), [&](const QString &a, const QString &b) {
        const int c = collator.compare(a, b);
        return c != 0 ? c < 0 : a < b;
    });
    QStringList paths;
    paths.reserve(names.size());
    for (const QString &n : names)
        paths.push_back(dir.absoluteFilePath(n));
    return paths;
}

}  // namespace

InputScan collectInputs(const QStringList &arguments, bool exifRotate)
{
    InputScan scan;
    QStringList candidates;
    QSet<QString> seen;
    for (const QString &arg : arguments) {
        const QFileInfo info(arg);
        QStringList paths;
        if (info.isDir())
            paths = filesOfFolder(arg);
        else if (info.isFile())
            paths = {info.absoluteFilePath()};
        else
            scan.missing.push_back(arg);
        for (const QString &p : paths) {
            if (!seen.contains(p)) {  // exact, case-sensitive, as the selection list compares
                seen.insert(p);
                candidates.push_back(p);
            }
        }
    }

    // Headers are read for every file; on a large folder that is worth
    // spreading over the cores.
    const QList<imageio::ImageHeader> headers =
        QtConcurrent::blockingMapped(candidates, [](const QString &p) { return imageio::readImageHeader(p); });
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const imageio::ImageHeader &h = headers[i];
        if (!h.isValid()) {
            scan.skipped.push_back(candidates[i]);
            continue;
        }
        scan.entries.push_back(
            {candidates[i], exifRotate ? rotationForOrientation(h.exifOrientation) : QStringLiteral("0")});
    }
    return scan;
}

}  // namespace orlin::cli
