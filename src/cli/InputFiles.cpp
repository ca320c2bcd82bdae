/*
 * Builds a run's entries from the arguments. Each folder gives the image files directly inside it,
 * each file gives its absolute path, and any other argument goes to missing. Paths seen before are
 * dropped before any header is read. Headers are read in parallel. Files with a bad header go to
 * skipped; each other file becomes an entry with a rotation.
 */
#include "InputFiles.h"

#include "FolderTree.h"
#include "imageio/ImageHeader.h"

#include <QFileInfo>
#include <QSet>
#include <QtConcurrent>

namespace orlin::cli {

InputScan collectInputs(const QStringList &arguments, bool exifRotate)
{
    InputScan scan;
    QStringList candidates;
    QSet<QString> seen;
    for (const QString &arg : arguments) {
        const QFileInfo info(arg);
        QStringList paths;
        if (info.isDir())
            paths = imageFilesOfFolder(arg);
        else if (info.isFile())
            paths = {info.absoluteFilePath()};
        else
            scan.missing.push_back(arg);
        // Folder contents and files both arrive as absolute paths, so one file named once
        // relatively and once absolutely is kept once.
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
    // blockingMapped keeps the input order, so headers[i] belongs to candidates[i] and the entries
    // follow the order of the arguments.
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const imageio::ImageHeader &h = headers[i];
        if (!h.isValid()) {
            scan.skipped.push_back(candidates[i]);
            continue;
        }
        // With EXIF rotation turned off, every entry gets the rotation "0".
        scan.entries.push_back(
            {candidates[i], exifRotate ? rotationForOrientation(h.exifOrientation) : QStringLiteral("0")});
    }
    return scan;
}

}  // namespace orlin::cli
