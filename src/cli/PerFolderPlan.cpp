/*
 * Turns the command-line arguments into the list of sheets to make. A folder argument gives one
 * sheet, or with recursive one for each folder of its tree that holds images, named by its path
 * below the argument's parent. A file argument joins or starts the sheet of its own folder.
 * SheetCollector is the one place sheets are added: it merges a folder seen before, keyed by
 * canonical path, and keeps names unique within the run. Arguments that are neither file nor
 * folder go to missing.
 */
#include "PerFolderPlan.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace orlin::cli {

namespace {

const QString kNameSeparator = QStringLiteral(" - ");

class SheetCollector {
public:
    // The collector appends to the plan's own vector and remembers sheets by their index in it, so
    // the vector must not be reordered while the collector is in use.
    explicit SheetCollector(std::vector<FolderSheet> &sheets) : sheets_(sheets) {}

    // The same folder reached twice (given twice, or a file's folder given
    // as well) fills one sheet; collectInputs() drops a path seen before.
    void add(const QString &folder, const QString &name, const QStringList &images)
    {
        // Canonical form resolves links and "..", so "Photos", "./Photos" and "x/../Photos" all
        // find the same sheet.
        const QString key = QFileInfo(folder).canonicalFilePath();
        const auto known = sheetOfFolder_.constFind(key);
        if (known != sheetOfFolder_.constEnd()) {
            // Images are appended in the order they arrive, so a folder reached twice lists the
            // first arrival's images first.
            sheets_[*known].images += images;
            return;
        }
        QString unique = name;
        // The suffix always goes on the original name: with "Photos" and "Photos (2)" taken, the
        // next is "Photos (3)", never "Photos (2) (2)".
        for (int n = 2; names_.contains(unique); ++n)
            unique = name + QStringLiteral(" (%1)").arg(n);
        names_.insert(unique);
        // The size before push_back is the index the new sheet gets.
        sheetOfFolder_.insert(key, int(sheets_.size()));
        sheets_.push_back({unique, folder, images});
    }

private:
    std::vector<FolderSheet> &sheets_;
    QHash<QString, int> sheetOfFolder_;  // canonical folder path to its sheet
    QSet<QString> names_;
};

}  // namespace

QString givenFolderName(const QString &folder)
{
    // cleanPath folds "." and ".." in the absolute path first, so "." names the current folder;
    // the root's file name is empty.
    const QString last = QFileInfo(QDir::cleanPath(QFileInfo(folder).absoluteFilePath())).fileName();
    return last.isEmpty() ? QStringLiteral("root") : last;
}

QString folderSheetName(const QString &given, const QString &folder)
{
    QString name = givenFolderName(given);
    // Both absolute: a relative path would be taken as relative to given.
    const QString below =
        QDir(QFileInfo(given).absoluteFilePath()).relativeFilePath(QFileInfo(folder).absoluteFilePath());
    // Given "Photos" and folder "Photos/2024/roll1", below is "2024/roll1" and the name is "Photos
    // - 2024 - roll1"; the folder given itself gives "." and stays "Photos".
    for (const QString &component : below.split(QLatin1Char('/'))) {
        if (!component.isEmpty() && component != QLatin1String("."))
            name += kNameSeparator + component;
    }
    return name;
}

PerFolderPlan planPerFolderSheets(const QStringList &arguments, bool recursive)
{
    PerFolderPlan plan;
    SheetCollector collector(plan.sheets);
    QSet<QString> walked;
    for (const QString &argument : arguments) {
        const QFileInfo info(argument);
        if (info.isDir()) {
            QStringList folders{QDir::cleanPath(argument)};
            if (recursive) {
                // The same walked set is passed for every argument.
                const FolderTreeWalk walk = walkFolderTree(argument, walked);
                folders = walk.folders;
                plan.notes.append(walk.notes);
            }
            for (const QString &folder : folders) {
                const QStringList images = imageFilesOfFolder(folder);
                // A folder with no image files gives no sheet at all.
                if (!images.isEmpty())
                    collector.add(folder, folderSheetName(argument, folder), images);
            }
        } else if (info.isFile()) {
            // A file's sheet is named after its folder alone, not a path below a folder argument,
            // and holds the argument exactly as given.
            collector.add(info.absolutePath(), givenFolderName(info.absolutePath()), {argument});
        } else {
            plan.missing.push_back(argument);
        }
    }
    return plan;
}

}  // namespace orlin::cli
