// orlin-sheet on whole folder trees: --recursive into one sheet, and
// --per-folder into a sheet for every folder that holds images.

#include "PhotoTree.h"
#include "TestImages.h"
#include "ToolRun.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using orlin::test::orlinSheet;
using orlin::test::PhotoTree;
using orlin::test::readFile;
using orlin::test::ToolRun;

namespace {

// Where colour first shows on page, counting pixels row by row; -1 when
// it does not show at all. Cells fill rows left to right, so images that
// stand in order on a page show in that order.
qint64 firstShowing(const QImage &page, QRgb colour)
{
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            if (orlin::test::closeColour(page.pixel(x, y), colour, 2))
                return qint64(y) * page.width() + x;
        }
    }
    return -1;
}

class CliFolderRuns : public ::testing::Test {
protected:
    QString out(const QString &rest = {}) const { return QDir(output.path()).filePath(rest); }

    // Both folders are deleted with everything in them when the fixture ends.
    QTemporaryDir base, output;
    // Declared after base, and members start in declaration order, so base already exists when the
    // tree is built in it.
    PhotoTree tree{base.path()};
};

}  // namespace

TEST_F(CliFolderRuns, RecursiveTakesAFoldersOwnImagesBeforeItsSubfolders)
{
    // Three columns by two rows gives six cells, room for all five images on one page, so the
    // order can be read off a single page. BMP pages keep the fills unchanged by lossy encoding.
    const ToolRun r = orlinSheet({"--recursive", "--format", "bmp", "--columns", "3", "--rows", "2", "--cell", "50",
                                  "-o", out(), "-n", "All", tree.root()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("1 pages, 5 images, 0 skipped"))) << r.err.toStdString();
    const QImage page(out("All/index1.bmp"));
    ASSERT_FALSE(page.isNull());
    // Starting at -1 means the first image only has to show. Each later image must show strictly
    // after the one before it, so an image that is missing (-1) or out of order fails.
    qint64 previous = -1;
    for (const QString &image : PhotoTree::imagesInWalkOrder()) {
        const qint64 at = firstShowing(page, PhotoTree::colourOf(image));
        EXPECT_GT(at, previous) << image.toStdString() << " is out of place or missing";
        previous = at;
    }
}

TEST_F(CliFolderRuns, PerFolderMakesASheetForEveryFolderWithImages)
{
    const ToolRun r = orlinSheet({"--per-folder", "--recursive", "-o", out(), tree.root()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Nested folders join their names with " - ". The list is in name order to match the
    // QDir::Name listing below.
    const QStringList sheets{"Photos", "Photos - 2024", "Photos - 2024 - roll1", "Photos - 2025"};
    EXPECT_EQ(QDir(out()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name), sheets);  // "empty" has none
    for (const QString &sheet : sheets) {
        EXPECT_TRUE(QFile::exists(out(sheet + "/index1.jpg"))) << sheet.toStdString();
        // Each sheet is reported with its own page count, here one page per folder.
        EXPECT_TRUE(r.err.contains(QStringLiteral("made %1: 1 pages").arg(sheet))) << r.err.toStdString();
    }
    EXPECT_TRUE(r.err.contains(QStringLiteral("4 sheets: 4 made, 0 kept, 0 failed"))) << r.err.toStdString();
}

TEST_F(CliFolderRuns, ExistingSheetsAreKeptUnlessOverwriteAndTheRunGoesOn)
{
    const QStringList args{"--per-folder", "--recursive", "-o", out(), tree.root()};
    // A quiet first run makes all four sheets. Then one sheet's page is replaced by a marker,
    // another sheet is removed, and a folder holding an unreadable PNG is added.
    ASSERT_EQ(orlinSheet(QStringList{"-q"} + args).exitCode, 0);
    orlin::test::writeFile(out("Photos - 2025"), "index1.jpg", "mine");
    ASSERT_TRUE(QDir(out("Photos - 2024")).removeRecursively());
    ASSERT_TRUE(QDir(tree.root()).mkdir(QStringLiteral("junk")));
    orlin::test::writeFile(tree.path("junk"), "bad.png", "not a PNG");

    const ToolRun kept = orlinSheet(args);
    EXPECT_EQ(kept.exitCode, 1);  // the junk sheet failed; the others were still made or kept
    // Only 2024 is made again. Photos, 2024 - roll1 and 2025 are kept because their pages exist,
    // and junk fails, giving 1 made, 3 kept and 1 failed out of 5.
    for (const char *line :
         {"kept Photos - 2025: ", "--overwrite", "made Photos - 2024: 1 pages", "Photos - junk: no readable images",
          "failed Photos - junk", "5 sheets: 1 made, 3 kept, 1 failed"})
        EXPECT_TRUE(kept.err.contains(QLatin1String(line))) << line << "\n" << kept.err.toStdString();
    // A kept sheet leaves the file that is already there untouched.
    EXPECT_EQ(readFile(out("Photos - 2025/index1.jpg")), QByteArray("mine"));

    // Junk is removed, so the overwrite run has nothing left to fail on and must exit 0.
    ASSERT_TRUE(QDir(tree.path("junk")).removeRecursively());
    const ToolRun replaced = orlinSheet(QStringList{"--overwrite"} + args);
    EXPECT_EQ(replaced.exitCode, 0) << replaced.err.toStdString();
    EXPECT_TRUE(replaced.err.contains(QStringLiteral("4 sheets: 4 made, 0 kept, 0 failed"))) << replaced.err.toStdString();
    // With --overwrite, the marker is replaced by a real page.
    EXPECT_NE(readFile(out("Photos - 2025/index1.jpg")), QByteArray("mine"));
}
