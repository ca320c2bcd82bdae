// The settings store: typed values that survive a write and a read, told
// apart as missing or of the wrong type, written whole and merged with what
// another copy of the program stored meanwhile.

#include "settings/SettingsStore.h"
#include "settings/SettingsPersistence.h"
#include "TestImages.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace orlin;

TEST(SettingsStore, ValuesSurviveAWriteAndARead)
{
    // The temporary directory and everything under it is removed when the test ends, so each test
    // starts with no store file.
    QTemporaryDir dir;
    // Neither folder exists yet: the save below can only succeed if saving creates the missing
    // parent folders.
    const QString path = dir.filePath("sub/folder/store.reg");
    SettingsStore out(path);
    ASSERT_TRUE(out.open());  // no file yet: an empty key
    out.writeInt("Small", 90);
    // A value wider than 16 bits, to show the whole 32-bit integer comes back.
    out.writeInt("Colour", qint32(0x956500));
    out.writeInt("Negative", -5);
    // Quotes, backslashes, a newline and non-ASCII characters must all survive the text format
    // unchanged.
    out.writeString("Tricky", QStringLiteral("a \"quoted\" C:\\path\\ with\nnew line and ümlaut ✓"));
    // A null string is still stored as a string value: it must read back as Ok and empty, not as
    // Missing.
    out.writeString("Empty", QString());
    QString error;
    // The error text is streamed into the failure message so that a failed save says why.
    ASSERT_TRUE(out.save(&error)) << error.toStdString();

    // A separate object on the same path can only see what save() actually put in the file.
    SettingsStore in(path);
    ASSERT_TRUE(in.open());
    qint32 v = 0;
    QString s;
    EXPECT_EQ(in.readInt("Small", &v), SettingsStore::Read::Ok);
    EXPECT_EQ(v, 90);
    EXPECT_EQ(in.readInt("Colour", &v), SettingsStore::Read::Ok);
    EXPECT_EQ(v, 0x956500);
    EXPECT_EQ(in.readInt("Negative", &v), SettingsStore::Read::Ok);
    EXPECT_EQ(v, -5);
    EXPECT_EQ(in.readString("Tricky", &s), SettingsStore::Read::Ok);
    EXPECT_EQ(s, QStringLiteral("a \"quoted\" C:\\path\\ with\nnew line and ümlaut ✓"));
    EXPECT_EQ(in.readString("Empty", &s), SettingsStore::Read::Ok);
    EXPECT_TRUE(s.isEmpty());
    // Missing is for a name never stored; WrongType for a name stored with the other type, checked
    // both ways.
    EXPECT_EQ(in.readInt("Nothing", &v), SettingsStore::Read::Missing);
    EXPECT_EQ(in.readInt("Tricky", &v), SettingsStore::Read::WrongType);
    EXPECT_EQ(in.readString("Small", &s), SettingsStore::Read::WrongType);
    // 90 is 0x5a, written as eight hex digits after the quoted name: "Small"=dword:0000005a.
    EXPECT_TRUE(orlin::test::readFile(path).contains("\"Small\"=dword:0000005a"));
}

TEST(SettingsStore, SavingKeepsWhatAnotherCopyStoredMeanwhile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("store.reg");
    // Both open the still missing file before either saves, so neither has the other's value in
    // memory.
    SettingsStore first(path), second(path);
    ASSERT_TRUE(first.open());
    ASSERT_TRUE(second.open());
    second.writeInt("Language", 7);
    ASSERT_TRUE(second.save());
    first.writeInt("JPEG_Q", 80);
    // This save must keep Language, which second wrote to the file after first was opened, instead
    // of writing only first's own values.
    ASSERT_TRUE(first.save());

    SettingsStore check(path);
    ASSERT_TRUE(check.open());
    qint32 v = 0;
    EXPECT_EQ(check.readInt("Language", &v), SettingsStore::Read::Ok);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(check.readInt("JPEG_Q", &v), SettingsStore::Read::Ok);
    EXPECT_EQ(v, 80);
}

TEST(SettingsStore, DamagedFilesAreReportedAndReplacedOnSave)
{
    QTemporaryDir dir;
    // Each content is a valid key header followed by one broken value line.
    const struct {
        const char *name;
        QByteArray content;
    } cases[] = {
        {"unclosed quote", "[\\Software\\Tarnwick\\OrlinIndx\\1.3]\n\"JPEG_Q=dword:1\n"},
        {"bad number", "[\\Software\\Tarnwick\\OrlinIndx\\1.3]\n\"JPEG_Q\"=dword:xyz\n"},
        {"too long a number", "[\\Software\\Tarnwick\\OrlinIndx\\1.3]\n\"JPEG_Q\"=dword:1234567890\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = orlin::test::writeFile(dir.path(), QLatin1String(c.name), c.content);
        SettingsStore store(path);
        // open() reports the damage with false, yet the store stays usable with no values.
        EXPECT_FALSE(store.open());
        store.writeInt("RowsNr", 4);
        // A damaged file is replaced on save rather than merged with.
        ASSERT_TRUE(store.save());
        SettingsStore again(path);
        // The replacement must read back without error.
        EXPECT_TRUE(again.open());
    }
    // Other keys' values are not ours and are ignored.
    const QString other = orlin::test::writeFile(dir.path(), "other.reg", "[\\Software\\Else]\n\"JPEG_Q\"=dword:1\n");
    SettingsStore store(other);
    ASSERT_TRUE(store.open());
    qint32 v = 0;
    EXPECT_EQ(store.readInt("JPEG_Q", &v), SettingsStore::Read::Missing);
}

#ifdef Q_OS_UNIX
TEST(SettingsStore, WhatIsNoStoreIsNeitherReadWholeNorReplaced)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo.reg");
    // A named pipe: opening it for reading can block until a writer appears.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.filePath("zero.reg");
    // A symbolic link to a device that yields zero bytes without end.
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    // Sparse: two megabytes of store text that take no room on disk.
    const QString large = orlin::test::writeFile(dir.path(), "large.reg", "[\\Software\\Tarnwick\\OrlinIndx\\1.3]\n");
    // The header followed by two megabytes of zero bytes, which open() must refuse.
    ASSERT_TRUE(QFile::resize(large, 2 * 1024 * 1024));

    for (const QString &path : {fifo, zero, large}) {
        SCOPED_TRACE(path.toStdString());
        // Taken before anything is done, to compare with the path after the failed save.
        const QFileInfo before(path);
        SettingsStore store(path);
        // A FIFO must not wait for a writer; should it ever, a writer that
        // comes and goes ends the wait so that the test fails instead of
        // hanging.
        auto opened = std::async(std::launch::async, [&store] { return store.open(); });
        if (opened.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ::close(::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK));
            ADD_FAILURE() << "open() waited for a writer";
        }
        // get() also waits for the thread, so store is not used by both at once below.
        EXPECT_FALSE(opened.get());  // the defaults, as for a damaged store
        qint32 v = 0;
        EXPECT_EQ(store.readInt("JPEG_Q", &v), SettingsStore::Read::Missing);

        // Saving leaves it as it is.
        store.writeInt("JPEG_Q", 80);
        QString error;
        // The save must fail and name the path in the platform's separators.
        EXPECT_FALSE(store.save(&error));
        EXPECT_TRUE(error.contains(QDir::toNativeSeparators(path))) << error.toStdString();
        const QFileInfo after(path);
        // Same link state, file type and size: the save did not replace the path with a regular
        // file.
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(after.isFile(), before.isFile());
        EXPECT_EQ(after.size(), before.size());
    }
    // The FIFO itself is still there and still not a regular file.
    EXPECT_TRUE(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
}
#endif

TEST(StoredState, FailedIntegerReadsFailTheWholeReadButAMissingStringDoesNot)
{
    QTemporaryDir dir;
    // Values that differ from the defaults, so a field read back as a default would be noticed.
    StoredState saved;
    saved.settings.RowsNr = 7;
    saved.settings.CellCol = 0x123456;
    saved.settings.FntBold = false;
    saved.settings.Headline = QStringLiteral("Mine");
    saved.W = 900;
    saved.L2 = 33;
    saved.OutputFolder = QStringLiteral("/out/");
    saved.InputFolder = QStringLiteral("/in");
    saved.AlbumFolder = QStringLiteral("Trip");

    const struct {
        const char *name;
        void (*damage)(SettingsStore &);
        bool complete;
    } cases[] = {
        {"everything stored", [](SettingsStore &) {}, true},
        {"only AlbumFolder missing", [](SettingsStore &s) { s.remove("AlbumFolder"); }, true},
        {"only RowsNr missing", [](SettingsStore &s) { s.remove("RowsNr"); }, false},
        {"RowsNr stored as a string", [](SettingsStore &s) { s.writeString("RowsNr", "7"); }, false},
        {"Headline stored as a number", [](SettingsStore &s) { s.writeInt("Headline", 1); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SettingsStore store(dir.filePath(QLatin1String(c.name)));
        ASSERT_TRUE(store.open());
        writeStoredState(store, saved);
        // The damage is done in memory after the full state is written, and then saved with it.
        c.damage(store);
        ASSERT_TRUE(store.save());
        SettingsStore reopened(store.path());
        ASSERT_TRUE(reopened.open());
        StoredState read;
        // Any integer missing or of the wrong type, or a string stored as a number, makes the read
        // fail; a missing AlbumFolder alone does not.
        EXPECT_EQ(readStoredState(reopened, &read), c.complete);
        if (c.complete) {
            // AlbumFolder is not compared, since one complete case has removed it.
            EXPECT_EQ(read.settings, saved.settings);
            EXPECT_EQ(read.W, 900);
            EXPECT_EQ(read.L2, 33);
            EXPECT_EQ(read.InputFolder, saved.InputFolder);
        }
    }
    SettingsStore fresh(dir.filePath("fresh"));
    // Opening a path with no file yet succeeds and holds no values.
    ASSERT_TRUE(fresh.open());
    StoredState read;
    EXPECT_FALSE(readStoredState(fresh, &read));  // JPEG_Q, the first value, is missing
}
