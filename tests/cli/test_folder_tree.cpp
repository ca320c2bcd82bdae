// Walking folder trees for --recursive: the order folders and images come
// in, which files count as images, and links that lead back up the tree.

#include "PhotoTree.h"
#include "TestImages.h"
#include "cli/FolderTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orlin::cli;
using orlin::test::PhotoTree;

namespace {

// The file names of paths, in their order, as one line that reads well
// in a failure.
std::string namesOf(const QStringList &paths)
{
    QStringList names;
    for (const QString &p : paths)
        names.push_back(QFileInfo(p).fileName());
    return names.join(QLatin1Char(' ')).toStdString();
}

}  // namespace

TEST(FolderTree, WalkTakesAFolderThenEachSubfolderTreeInNameOrder)
{
    QTemporaryDir base;
    const PhotoTree tree(base.path());
    QSet<QString> walked;
    const FolderTreeWalk walk = walkFolderTree(tree.root() + QStringLiteral("/"), walked);
    EXPECT_EQ(walk.folders, (QStringList{tree.root(), tree.path("2024"), tree.path("2024/roll1"), tree.path("2025"),
                                         tree.path("empty")}));
    EXPECT_TRUE(walk.notes.unreadable.isEmpty());

    // A second walk of a folder of the same run finds it taken already.
    EXPECT_TRUE(walkFolderTree(tree.path("2024"), walked).folders.isEmpty());
}

TEST(FolderTree, RecursiveArgumentsBecomeTheTreesImagesAndFilesStay)
{
    QTemporaryDir base;
    const PhotoTree tree(base.path());
    const TreeListing listing =
        expandFolderTrees({tree.path("2025/z.png"), tree.root(), tree.path("2024"), QStringLiteral("nowhere")});
    // z.png comes first as given, and again in its folder's place for
    // collectInputs() to drop; 2024 was walked within Photos' tree.
    EXPECT_EQ(namesOf(listing.paths), "z.png " + PhotoTree::imagesInWalkOrder().join(' ').toStdString() + " nowhere");
}

TEST(FolderTree, ImagesAreTheFilesTheImageLayerClaims)
{
    QTemporaryDir dir;
    for (const char *name : {"IMG_10.png", "IMG_2.PNG", "scan.TIFF", "notes.txt", "no-extension", ".hidden.png"})
        orlin::test::writeFile(dir.path(), QLatin1String(name), "x");
    QDir(dir.path()).mkdir(QStringLiteral("folder.png"));
    EXPECT_EQ(namesOf(imageFilesOfFolder(dir.path())), "IMG_2.PNG IMG_10.png scan.TIFF");
}

#ifdef Q_OS_UNIX
TEST(FolderTree, LinksBackUpTheTreeAreNotFollowedAround)
{
    QTemporaryDir base;
    const PhotoTree tree(base.path());
    ASSERT_TRUE(QFile::link(tree.root(), tree.path("2024/roll1/back")));
    ASSERT_TRUE(QFile::link(tree.path("2025"), tree.path("2024/also-2025")));
    QSet<QString> walked;
    const FolderTreeWalk walk = walkFolderTree(tree.root(), walked);
    // also-2025 is the first way into 2025 and so walked under its name;
    // the folder itself is then taken already.
    EXPECT_EQ(walk.folders, (QStringList{tree.root(), tree.path("2024"), tree.path("2024/also-2025"),
                                         tree.path("2024/roll1"), tree.path("empty")}));
    EXPECT_EQ(walk.notes.linksSkipped, QStringList{tree.path("2024/roll1/back")});
}
#endif
