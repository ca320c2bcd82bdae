#pragma once

// Which sheets a --per-folder run makes: one for every folder that holds
// images, named after the folder, with the paths of its images. Only paths
// are held; the headers are read sheet by sheet when each is made.

#include "FolderTree.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace orlin::cli {

struct FolderSheet {
    QString name;        // the sheet's name, and so its folder's name under the output folder
    QString folder;      // the folder the images are in, as it was reached
    QStringList images;  // in the order the sheet shows them
};

struct PerFolderPlan {
    // In the order of the arguments; a tree folder by folder as
    // walkFolderTree() orders it. Folders without images have none.
    std::vector<FolderSheet> sheets;
    QStringList missing;  // arguments that are neither a file nor a folder
    WalkNotes notes;
};

// The name a folder named on the command line gives its sheet: the last
// component of its absolute path, so "." and "../x" name real folders;
// "root" for the root of the file system.
QString givenFolderName(const QString &folder);

// The sheet name of folder, found at or below given (a folder named on the
// command line): its path from given's parent, "/" written as " - ". So
// Photos/2024/roll1 under Photos is "Photos - 2024 - roll1".
QString folderSheetName(const QString &given, const QString &folder);

// Every folder argument gives a sheet of its own images, and with recursive
// each folder of its tree one too. File arguments join the sheet of their
// folder, or make one named after it (givenFolderName), in the order given.
// A name taken already in this run gets " (2)", " (3)", ... so that no sheet
// lands in another's folder.
PerFolderPlan planPerFolderSheets(const QStringList &arguments, bool recursive);

}  // namespace orlin::cli
