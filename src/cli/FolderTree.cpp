#include "FolderTree.h"

#include "imageio/ImageFormat.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <vector>

namespace orlin::cli {

void sortInReadingOrder(QStringList &names)
{
    // In the C locale (LANG=C.UTF-8, as on many servers) Qt's collator
    // compares code points and ignores numeric mode; a person's order needs
    // a language, so the C locale borrows English's.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), [&](const QString &a, const QString &b) {
        const int c = collator.compare(a, b);
        return c != 0 ? c < 0 : a < b;
    });
}

QStringList imageFilesOfFolder(const QString &folder)
{
    const QDir dir(folder);
    QStringList names = dir.entryList(QDir::Files | QDir::Readable, QDir::NoSort);
    names.removeIf(
        [](const QString &name) { return imageio::formatFromExtension(name) == imageio::ImageFormat::Unknown; });
    sortInReadingOrder(names);
    QStringList paths;
    paths.reserve(names.size());
    for (const QString &name : names)
        paths.push_back(dir.absoluteFilePath(name));
    return paths;
}

void WalkNotes::append(const WalkNotes &other)
{
    unreadable += other.unreadable;
    linksSkipped += other.linksSkipped;
}

FolderTreeWalk walkFolderTree(const QString &root, QSet<QString> &walked)
{
    FolderTreeWalk walk;
    // Depth first with a stack of our own: a deep tree costs a list, not the
    // call stack. Subfolders go on in reverse so the first comes off first.
    std::vector<QString> pending{QDir::cleanPath(root)};
    while (!pending.empty()) {
        const QString folder = pending.back();
        pending.pop_back();
        const QFileInfo info(folder);
        const QString canonical = info.canonicalFilePath();
        if (canonical.isEmpty())  // a dangling link, or gone since it was listed
            continue;
        if (walked.contains(canonical)) {
            if (info.isSymLink())
                walk.notes.linksSkipped.push_back(folder);
            continue;
        }
        walked.insert(canonical);
        // Listing needs read permission, looking at the entries needs search
        // (execute) permission; without either the folder would just look empty.
        if (!info.isReadable() || !info.isExecutable()) {
            walk.notes.unreadable.push_back(folder);
            continue;
        }
        walk.folders.push_back(folder);
        const QDir dir(folder);
        QStringList subfolders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
        sortInReadingOrder(subfolders);
        for (auto name = subfolders.crbegin(); name != subfolders.crend(); ++name)
            pending.push_back(dir.filePath(*name));
    }
    return walk;
}

TreeListing expandFolderTrees(const QStringList &arguments)
{
    TreeListing listing;
    QSet<QString> walked;
    for (const QString &argument : arguments) {
        if (!QFileInfo(argument).isDir()) {
            listing.paths.push_back(argument);
            continue;
        }
        const FolderTreeWalk walk = walkFolderTree(argument, walked);
        for (const QString &folder : walk.folders)
            listing.paths += imageFilesOfFolder(folder);
        listing.notes.append(walk.notes);
    }
    return listing;
}

}  // namespace orlin::cli
