#pragma once

// Folders as the command line reads them: the image files of one folder in
// name order, and a whole folder tree walked folder by folder. Only paths
// are held here; no image is opened.

#include <QSet>
#include <QString>
#include <QStringList>

namespace orlin::cli {

// Sorts names as a person reads them: IMG_2 before IMG_10, case aside; names
// equal that way keep a fixed order by their code points.
void sortInReadingOrder(QStringList &names);

// The readable image files directly inside folder, in reading order, as
// absolute paths. A file is an image when the image layer claims its extension
// (imageio::formatFromExtension), so a format added there is found here too.
// Hidden files are left out.
QStringList imageFilesOfFolder(const QString &folder);

// What a walk left out, for the user's notes.
struct WalkNotes {
    QStringList unreadable;    // folders whose entries could not be read; their trees are left out
    QStringList linksSkipped;  // links to folders walked already: a loop back up the tree, or a second way in

    void append(const WalkNotes &other);
};

struct FolderTreeWalk {
    // root first, then each subfolder's own tree in reading order: a folder
    // comes before its subfolders, and a subfolder's whole tree before its
    // next sibling. Paths are root (cleaned) joined with the names below it.
    QStringList folders;
    WalkNotes notes;
};

// Walks root and every folder below it, hidden folders aside. walked holds the
// canonical paths of the folders walked so far and is shared between the
// walks of one run, so every folder is walked once: a link back up the tree
// ends there instead of looping, and a folder given twice is listed once.
// Memory grows with the number of folders, never with what they hold.
FolderTreeWalk walkFolderTree(const QString &root, QSet<QString> &walked);

struct TreeListing {
    QStringList paths;  // the arguments, each folder replaced by the image files of its whole tree
    WalkNotes notes;
};

// The arguments of a --recursive run: every folder among them becomes the
// image files of its tree, folder by folder as walkFolderTree() orders them;
// files and names of nothing stay as given, for collectInputs() to judge.
TreeListing expandFolderTrees(const QStringList &arguments);

}  // namespace orlin::cli
