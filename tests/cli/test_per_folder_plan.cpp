// Planning --per-folder runs: which folders get a sheet, what each sheet is
// called, and where files given on their own go.

#include "PhotoTree.h"
#include "cli/PerFolderPlan.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orlin::cli;
using orlin::test::PhotoTree;

// Each case gives the argument, a folder under it and the expected sheet name. The name is the
// folder's path counted from the argument's parent, with its parts joined by " - ". A trailing
// slash or ".." in the argument is resolved first, so "Photos/2024/.." with "Photos/2025" gives
// "Photos - 2025". "/" is named "root", and "." takes the current folder's own name.
TEST(PerFolderPlan, SheetNamesAreThePathFromTheGivenFoldersParent)
{
    const struct {
        QString given, folder, name;
    } cases[] = {
        {"Photos", "Photos", "Photos"},
        {"Photos/", "Photos/2024/roll1", "Photos - 2024 - roll1"},
        {"albums/Photos", "albums/Photos/2024", "Photos - 2024"},
        {"Photos/2024/..", "Photos/2025", "Photos - 2025"},
        {"/", "/", "root"},
        {"/", "/srv/photos", "root - srv - photos"},
        {".", ".", QFileInfo(QDir::currentPath()).fileName()},
        {".", "./2024", QFileInfo(QDir::currentPath()).fileName() + " - 2024"},
    };
    for (const auto &c : cases) {
        // The trace puts both inputs of a failing case into its message, which the loop alone
        // would not show.
        SCOPED_TRACE((c.given + " " + c.folder).toStdString());
        EXPECT_EQ(folderSheetName(c.given, c.folder).toStdString(), c.name.toStdString());
    }
}

TEST(PerFolderPlan, EveryFolderWithImagesGetsASheetOfItsOwn)
{
    QTemporaryDir base;
    const PhotoTree tree(base.path());
    // Other/2024 holds w.png, so a second folder named 2024, outside Photos, exists for the last
    // case.
    QDir(base.path()).mkpath(QStringLiteral("Other/2024"));
    orlin::test::writeSolidPng(base.filePath(QStringLiteral("Other/2024/w.png")), qRgb(0, 0, 0));

    using Sheets = QList<QPair<QString, QStringList>>;  // name, image file names
    const struct {
        const char *what;
        QStringList arguments;
        bool recursive;
        Sheets sheets;
    } cases[] = {
        {"a tree, folder by folder; empty gets none",
         {tree.root()},
         true,
         {{"Photos", {"a.png", "b.png"}},
          {"Photos - 2024", {"y.png"}},
          {"Photos - 2024 - roll1", {"x.png"}},
          {"Photos - 2025", {"z.png"}}}},
        {"without --recursive, the folder given alone", {tree.root()}, false, {{"Photos", {"a.png", "b.png"}}}},
        {"files join their folder's sheet, or make one named after it",
         {tree.path("2024"), tree.path("b.png"), tree.path("2025/z.png"), tree.path("2024/y.png")},
         false,
         {{"2024", {"y.png", "y.png"}}, {"Photos", {"b.png"}}, {"2025", {"z.png"}}}},
        {"a name taken already gets a number",
         {tree.path("2024"), base.filePath(QStringLiteral("Other/2024"))},
         false,
         {{"2024", {"y.png"}}, {"2024 (2)", {"w.png"}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // In the third case the 2024 sheet lists y.png twice: once from its folder and once as a
        // file given on its own. b.png and z.png each make a sheet named after their folder.
        const PerFolderPlan plan = planPerFolderSheets(c.arguments, c.recursive);
        Sheets got;
        for (const FolderSheet &sheet : plan.sheets) {
            QStringList names;
            for (const QString &image : sheet.images)
                names.push_back(QFileInfo(image).fileName());
            got.push_back({sheet.name, names});
        }
        EXPECT_EQ(got, c.sheets);
        // Every argument exists, so nothing is reported missing.
        EXPECT_TRUE(plan.missing.isEmpty());
    }
}
