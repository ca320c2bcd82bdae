// Getting a run ready as both front ends do: the sheet folder and first page
// from the texts as typed, the output folder made one level or the whole
// path, and the sheet folder proven to take files.

#include "generation/SheetRunPlan.h"
#include "TestImages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <unistd.h>

using namespace orlin;
using orlin::test::readFile;
using orlin::test::writeFile;

namespace {

// Paths compared with '/' whatever the platform's separator.
QString slashed(const QString &path) { return QDir::fromNativeSeparators(path); }

SheetSettings withFormat(int format)
{
    SheetSettings s;
    s.OutputFormat = format;
    return s;
}

}  // namespace

TEST(SheetRunPlan, SheetFolderAndFirstPageComeFromTheTypedTexts)
{
    const struct {
        const char *output;  // under the temporary folder
        const char *sheetName;
        bool backslashIsSeparator;
        const char *sheetFolder;  // expected, under the temporary folder
    } cases[] = {
        {"out", "Trip", true, "out/Trip/"},
        {"out/", "Trip", true, "out/Trip/"},
        {"out", "", true, "out/"},  // no name: the pages go into the output folder
        {"out/", "", true, "out/"},
        {"out\\", "Trip", true, "out/Trip/"},
        {"out", "Trips\\2024", true, "out/Trips/2024/"},
        {"out", "a\\b", false, "out/a\\b/"},  // the command line keeps the backslash
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.output) + " + " + c.sheetName);
        QTemporaryDir root;
        SheetRunRequest request;
        request.outputFolder = root.path() + QLatin1Char('/') + QLatin1String(c.output);
        request.sheetName = QLatin1String(c.sheetName);
        request.backslashIsSeparator = c.backslashIsSeparator;
        const SheetRunPlan plan = planSheetRun(request, SheetSettings());

        const QString expected = root.path() + QLatin1Char('/') + QLatin1String(c.sheetFolder);
        EXPECT_TRUE(plan.ok());
        EXPECT_EQ(slashed(plan.sheetFolder), slashed(expected));
        EXPECT_EQ(slashed(plan.firstPage), slashed(expected + QStringLiteral("index1.jpg")));
        EXPECT_FALSE(plan.firstPageExists);
        // Planning makes the output folder only; the sheet folder waits for
        // the front end's decision.
        EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral("out"))).isDir());
        EXPECT_EQ(QFileInfo::exists(plan.sheetFolder), QLatin1String(c.sheetName).isEmpty());
    }
}

TEST(SheetRunPlan, FirstPageIsLookedForInTheSettingsFormat)
{
    const struct {
        const char *present;  // in the sheet folder already
        int format;
        const char *firstPage;
        bool exists;
    } cases[] = {
        {"index1.jpg", OutputJpeg, "index1.jpg", true},
        {"index1.jpg", OutputBmp, "index1.bmp", false},  // a JPEG sheet does not stop BMP pages
        {"index1.bmp", OutputBmp, "index1.bmp", true},
        {"index2.jpg", OutputJpeg, "index1.jpg", false},
        {"index1.png", OutputPng, "index1.png", true},
        {"index.pdf", OutputPdf, "index.pdf", true},
        {"index1.jpg", OutputPdf, "index.pdf", false},  // pages of images do not stop a document
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.present) + " / " + c.firstPage);
        QTemporaryDir root;
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("S")));
        writeFile(root.filePath(QStringLiteral("S")), QLatin1String(c.present), "page");
        const SheetRunPlan plan = planSheetRun({root.path(), QStringLiteral("S")}, withFormat(c.format));
        EXPECT_EQ(QFileInfo(plan.firstPage).fileName(), QLatin1String(c.firstPage));
        EXPECT_EQ(plan.firstPageExists, c.exists);
    }
}

TEST(SheetRunPlan, OutputFolderIsMadeAsTheFrontEndAsks)
{
    const struct {
        OutputFolderCreation creation;
        const char *output;  // under the temporary folder, which holds a file "blocker"
        bool made;
        bool error;
    } cases[] = {
        {OutputFolderCreation::WholePath, "a/b/c", true, false},
        {OutputFolderCreation::SingleLevel, "a", true, false},
        // One level only, and a failure is left to the write test.
        {OutputFolderCreation::SingleLevel, "a/b/c", false, false},
        {OutputFolderCreation::SingleLevel, "blocker/sub", false, false},
        {OutputFolderCreation::WholePath, "blocker/sub", false, true},
        {OutputFolderCreation::WholePath, "blocker", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.output) + (c.creation == OutputFolderCreation::WholePath ? " whole" : " single"));
        QTemporaryDir root;
        writeFile(root.path(), QStringLiteral("blocker"), "a file");
        const QString output = root.filePath(QLatin1String(c.output));
        const SheetRunPlan plan = planSheetRun({output, QStringLiteral("S"), c.creation}, SheetSettings());

        EXPECT_EQ(QFileInfo(output).isDir(), c.made);
        EXPECT_EQ(plan.ok(), !c.error);
        if (c.error) {
            EXPECT_EQ(plan.error, QStringLiteral("cannot create the output folder ") + QDir::toNativeSeparators(output));
            EXPECT_FALSE(plan.firstPageExists);
        }
        // The paths are there even when the folder could not be made.
        EXPECT_EQ(slashed(plan.firstPage), slashed(output) + QStringLiteral("/S/index1.jpg"));
    }
}

TEST(SheetRunPlan, ReadyMakesTheSheetFolderAndLeavesNoTestFile)
{
    const struct {
        const char *sheetFolder;  // under the temporary folder, which holds "S/index1.jpg" and "file.txt"
        int failure;              // 0 when it is made, else the errno whose text the message ends with
    } cases[] = {
        {"Fresh/", 0},
        {"S/", 0},                 // an existing sheet, replaced after the front end agreed
        {"missing/Fresh/", ENOENT},  // one level only
        // Fails even for root, who writes into read-only folders.
        {"file.txt/S/", ENOTDIR},
        {"file.txt/", EEXIST},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sheetFolder);
        QTemporaryDir root;
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("S")));
        writeFile(root.filePath(QStringLiteral("S")), QStringLiteral("index1.jpg"), "page");
        writeFile(root.path(), QStringLiteral("file.txt"), "a file");
        const QString folder = root.filePath(QLatin1String(c.sheetFolder));

        const SheetFolderReady ready = readySheetFolder(folder);
        EXPECT_EQ(ready.ok, c.failure == 0);
        EXPECT_EQ(QFileInfo(folder).isDir(), c.failure == 0);
        if (c.failure == 0) {
            EXPECT_TRUE(ready.error.isEmpty());
            // Readying leaves nothing behind, and an existing sheet stays.
            EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      QLatin1String(c.sheetFolder) == QLatin1String("S/") ? QStringList{"index1.jpg"} : QStringList());
            EXPECT_EQ(readFile(root.filePath(QStringLiteral("S/index1.jpg"))), QByteArray("page"));
        } else {
            // The folder that could not be made, and the system's reason.
            const QString prefix =
                QStringLiteral("cannot create the sheet folder ") + QDir::toNativeSeparators(folder) + QStringLiteral(": ");
            EXPECT_TRUE(ready.error.startsWith(prefix)) << ready.error.toStdString();
#ifdef Q_OS_UNIX
            EXPECT_EQ(ready.error.mid(prefix.size()), QString::fromLocal8Bit(std::strerror(c.failure)));
#endif
        }
    }
}

TEST(SheetRunPlan, FilesOfTheUserInTheSheetFolderSurviveReadying)
{
    // With no sheet name the pages go into the output folder itself, where
    // the user keeps files of their own.
    QTemporaryDir root;
    writeFile(root.path(), QStringLiteral("test.txt"), "the user's notes");
    const SheetRunPlan plan = planSheetRun({root.path(), QString()}, SheetSettings());
    ASSERT_EQ(slashed(plan.sheetFolder), slashed(root.path() + QLatin1Char('/')));

    const SheetFolderReady ready = readySheetFolder(plan.sheetFolder);
    EXPECT_TRUE(ready.ok) << ready.error.toStdString();
    EXPECT_EQ(readFile(root.filePath(QStringLiteral("test.txt"))), QByteArray("the user's notes"));
    EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"test.txt"});
}

TEST(SheetRunPlan, ReadOnlySheetFolderIsRefusedWithItsName)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("Locked")) + QLatin1Char('/');
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("Locked")));
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));

    const SheetFolderReady ready = readySheetFolder(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);  // so the fixture can go
    EXPECT_FALSE(ready.ok);
    const QString prefix = QStringLiteral("cannot write to ") + QDir::toNativeSeparators(folder) + QStringLiteral(": ");
    EXPECT_TRUE(ready.error.startsWith(prefix)) << ready.error.toStdString();
    EXPECT_GT(ready.error.size(), prefix.size());  // the reason follows
}
