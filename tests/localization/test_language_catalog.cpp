// The languages on offer: the fixed table, the language files found in the
// language folders, and the check marks of the submenu.

#include "TestImages.h"
#include "localization/LanguageCatalog.h"
#include "localization/LanguageFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <optional>
#include <set>

using namespace orlin;
using orlin::test::writeFile;

namespace {

// Encodes with no byte-order mark of its own, since the encoder's default flags write none; the
// UTF-16 cases put the mark in front by hand.
QByteArray utf16(const QString &text, QStringConverter::Encoding encoding)
{
    return QStringEncoder(encoding)(text);
}

// Every item as expected after a search that found files for the named
// languages (name -> path relative to root): those visible with their path,
// English visible anyway, every other hidden without a path.
void expectFound(const LanguageCatalog &catalog, const QDir &root, const std::map<QString, QString> &found)
{
    // Every item of the catalog is checked, so a file wrongly taken for some further language
    // fails as well.
    for (const LanguageItem &item : catalog.items()) {
        SCOPED_TRACE(item.name.toStdString());
        const auto it = found.find(item.name);
        if (it != found.end()) {
            EXPECT_TRUE(item.visible);
            EXPECT_EQ(item.filePath, root.filePath(it->second));
        } else {
            // English stays visible with or without a file; any other language without a file must
            // be hidden with an empty path.
            EXPECT_EQ(item.visible, item.name == QLatin1String("English"));
            EXPECT_TRUE(item.filePath.isEmpty());
        }
    }
}

}  // namespace

TEST(LanguageCatalogTable, HoldsTheFiftyEightLanguagesWithOnlyEnglishShown)
{
    const LanguageCatalog catalog;
    ASSERT_EQ(catalog.items().size(), 58u);
    EXPECT_EQ(catalog.items().front().name, QStringLiteral("Afrikaans"));
    EXPECT_EQ(catalog.items().back().name, QStringLiteral("Zulu"));

    struct Row {
        const char *name;
        const char *caption;
        int tag;
    };
    // Sample rows compared exactly: the name is the lookup key, the caption may differ from it
    // (RhaetoRomanic is captioned Rhaeto-Romanic), and the tag is the primary language id.
    const Row rows[] = {
        {"Afrikaans", "Afrikaans", 54},           {"Arabic", "Arabic", 1},
        {"English", "English", 9},                {"German", "German", 7},
        {"RhaetoRomanic", "Rhaeto-Romanic", 23},  {"Russian", "Russian", 25},
        {"Sami", "Sami", 59},                     {"Scots_Gaelic", "Scots Gaelic", 60},
        {"Serbo_Croatian", "Serbo-Croatian", 26}, {"Serbian", "Sorbian", 46},
        {"Spanish", "Spanish", 10},               {"Zulu", "Zulu", 53},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const LanguageItem *item = catalog.itemNamed(QLatin1String(row.name));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->caption, QLatin1String(row.caption));
        EXPECT_EQ(item->tag, row.tag);
        // A fresh catalog shows only tag 9, English; nothing is checked and no item has a file
        // path yet.
        EXPECT_EQ(item->visible, row.tag == 9);
        EXPECT_FALSE(item->checked);
        EXPECT_TRUE(item->filePath.isEmpty());
    }

    std::set<int> tags;
    for (const LanguageItem &item : catalog.items())
        tags.insert(item.tag);
    EXPECT_EQ(tags.size(), 58u);  // every id once: the first item with a tag is the only one
    // These ids belong to no item, so lookups by them come back null; 55 is also the id the search
    // cases use for a file naming no language.
    for (int missing : {0, 55, 57, 61})
        EXPECT_EQ(catalog.itemWithTag(missing), nullptr) << missing;
}

TEST(LanguageSearch, TakesTheIdFromTheFirstFourLines)
{
    // 37 is odd, so i * 37 mod 256 hits each byte value once per block of 256 (i = 1 gives 37, i =
    // 7 gives 259 - 256 = 3): sixteen blocks of mixed bytes in which no id may be found.
    const QByteArray bom = "\xEF\xBB\xBF";
    QByteArray binary;
    for (int i = 0; i < 4096; ++i)
        binary += char((i * 37) % 256);
    struct File {
        const char *name;
        QByteArray bytes;
    };
    struct Case {
        const char *name;
        std::vector<File> files;
        std::map<QString, QString> found;  // item name -> file name
    };
    // The cases spell out the id rule: within the first four lines, a line holding priLangId= must
    // start with it, and the two characters after it, trimmed, must form a number ("250" reads as
    // 25, "7x" fails, "07" gives 7). A commented id there ends the search of that file even if an
    // active one follows. Only names matching Vendrel_*.txt count, UTF-16 is read in either byte
    // order by its mark, and when two files give one id the later name in case-blind order wins.
    const Case cases[] = {
        {"id on line 2 after a title",
         {{"Vendrel_Rus.txt", bom + "[Russian]\r\npriLangId=25 // Russian\r\nbtnStart=Start\r\n"}},
         {{"Russian", "Vendrel_Rus.txt"}}},
        {"id on line 4", {{"Vendrel_Rus.txt", "a\nb\nc\npriLangId=25\n"}}, {{"Russian", "Vendrel_Rus.txt"}}},
        {"id on line 5 is not looked at", {{"Vendrel_Rus.txt", "a\nb\nc\nd\npriLangId=25\n"}}, {}},
        {"id at the very end", {{"Vendrel_Ger.txt", "[German]\r\npriLangId=7"}}, {{"German", "Vendrel_Ger.txt"}}},
        {"id with a blank after it", {{"Vendrel_Ger.txt", "priLangId=7 \r\n"}}, {{"German", "Vendrel_Ger.txt"}}},
        {"id with a leading zero", {{"Vendrel_Ger.txt", "priLangId=07\r\n"}}, {{"German", "Vendrel_Ger.txt"}}},
        {"no number", {{"Vendrel_Ger.txt", "priLangId=7x\r\n"}}, {}},
        {"only two digits count", {{"Vendrel_Rus.txt", "priLangId=250\r\n"}}, {{"Russian", "Vendrel_Rus.txt"}}},
        {"commented id", {{"Vendrel_Ger.txt", "[German]\r\n//priLangId=07\r\n"}}, {}},
        {"a commented id hides a later active one", {{"Vendrel_Ger.txt", "//priLangId=07\r\npriLangId=07\r\n"}}, {}},
        {"id of no language", {{"Vendrel_X.txt", "priLangId=55\r\n"}}, {}},
        {"English", {{"Vendrel_Eng.txt", "priLangId=09\r\n"}}, {{"English", "Vendrel_Eng.txt"}}},
        {"empty file", {{"Vendrel_Ger.txt", ""}}, {}},
        {"binary file", {{"Vendrel_Bin.txt", binary}}, {}},
        {"UTF-16 LE with id",
         {{"Vendrel_Ger.txt", "\xFF\xFE" + utf16("[Deutsch]\r\npriLangId=07\r\n", QStringConverter::Utf16LE)}},
         {{"German", "Vendrel_Ger.txt"}}},
        {"UTF-16 BE with id",
         {{"Vendrel_Ger.txt", "\xFE\xFF" + utf16("[Deutsch]\r\npriLangId=07\r\n", QStringConverter::Utf16BE)}},
         {{"German", "Vendrel_Ger.txt"}}},
        {"UTF-16 LE without id",
         {{"Vendrel_Ger.txt", "\xFF\xFE" + utf16("[Deutsch]\r\nbtnStart=Los\r\n", QStringConverter::Utf16LE)}},
         {}},
        {"UTF-16 BE without id",
         {{"Vendrel_Ger.txt", "\xFE\xFF" + utf16("[Deutsch]\r\nbtnStart=Los\r\n", QStringConverter::Utf16BE)}},
         {}},
        {"other names are passed by",
         {{"Vendrel_000.tx_", "priLangId=07\r\n"}, {"Other.txt", "priLangId=25\r\n"}, {"Vendrel_Ger.txt.bak", "priLangId=12\r\n"}},
         {}},
        {"two files, one id: the later name wins, case ignored",
         {{"Vendrel_a.txt", "priLangId=07\r\n"}, {"Vendrel_B.txt", "priLangId=07\r\n"}},
         {{"German", "Vendrel_B.txt"}}},
        {"several languages",
         {{"Vendrel_Ger.txt", "priLangId=07\r\n"}, {"Vendrel_Fre.txt", "priLangId=12\r\n"},
          {"Vendrel_Spa.txt", "priLangId=10\r\n"}, {"Vendrel_Sor.txt", "priLangId=46\r\n"}},
         {{"German", "Vendrel_Ger.txt"}, {"French", "Vendrel_Fre.txt"}, {"Spanish", "Vendrel_Spa.txt"},
          {"Serbian", "Vendrel_Sor.txt"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder and a fresh catalog per case, so files and visibility from one case
        // cannot leak into the next.
        QTemporaryDir dir;
        for (const File &f : c.files)
            writeFile(dir.path(), QLatin1String(f.name), f.bytes);
        LanguageCatalog catalog;
        catalog.searchFolders({dir.path()});
        expectFound(catalog, QDir(dir.path()), c.found);
    }
}

TEST(LanguageSearch, LaterFoldersWinAndMissingOnesArePassedBy)
{
    QTemporaryDir root;
    const QDir r(root.path());
    for (const char *folder : {"program", "installed", "user"})
        r.mkpath(QLatin1String(folder));
    writeFile(r.filePath("program"), "Vendrel_Ger.txt", "priLangId=07\r\n");
    writeFile(r.filePath("program"), "Vendrel_Fre.txt", "priLangId=12\r\n");
    writeFile(r.filePath("installed"), "Vendrel_Rus.txt", "priLangId=25\r\n");
    writeFile(r.filePath("user"), "Vendrel_A.txt", "priLangId=07\r\n");  // sorts first, but its folder comes last

    LanguageCatalog catalog;
    // A folder that does not exist and an empty path sit between real ones; the search must pass
    // both by and still read the folders after them.
    catalog.searchFolders({r.filePath("program"), r.filePath("missing"), r.filePath("installed"), QString(),
                           r.filePath("user")});
    // German comes from the user folder although program also has a German file, since a later
    // folder overrides an earlier one; French and Russian, found once each, keep their paths.
    expectFound(catalog, r,
                {{"German", "user/Vendrel_A.txt"}, {"French", "program/Vendrel_Fre.txt"},
                 {"Russian", "installed/Vendrel_Rus.txt"}});
}

TEST(LanguageSearch, FoldersPipesAndLargeFilesNeitherStallNorCount)
{
    QTemporaryDir dir;
    const QDir d(dir.path());
    // Named like language files, but no regular file can be read from them.
    d.mkdir("Vendrel_Dir.txt");
    // Opening a named pipe for reading blocks until some writer opens it, so a search that simply
    // opened every matching name would hang here; mkfifo returns 0 on success.
    ASSERT_EQ(::mkfifo(QFile::encodeName(d.filePath("Vendrel_Pipe.txt")).constData(), 0600), 0);
    // Ten megabytes behind the id line, and ten megabytes of nothing.
    for (const auto &[name, head] : {std::pair{"Vendrel_Big.txt", QByteArray("priLangId=25\r\n")},
                                     std::pair{"Vendrel_Zero.txt", QByteArray()}}) {
        QFile big(d.filePath(name));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write(head);
        // Resizing pads with zero bytes up to 10 MiB, so Vendrel_Big.txt keeps its id line at the
        // start and Vendrel_Zero.txt is nothing but zeros.
        ASSERT_TRUE(big.resize(10 * 1024 * 1024));
    }

    LanguageCatalog catalog;
    catalog.searchFolders({dir.path()});
    expectFound(catalog, d, {{"Russian", "Vendrel_Big.txt"}});
}

TEST(LanguageSearch, OnlyTheStartOfAFileIsRead)
{
    // The bytes this process has read so far, as the kernel counts them.
    const auto bytesRead = []() -> std::optional<qint64> {
        // On Linux, rchar here is the byte total this process has passed through read calls, cache
        // hits included.
        QFile io(QStringLiteral("/proc/self/io"));
        if (!io.open(QIODevice::ReadOnly))
            return std::nullopt;
        for (const QByteArray &line : io.readAll().split('\n')) {
            if (line.startsWith("rchar: "))
                return line.mid(7).toLongLong();
        }
        return std::nullopt;
    };
    // Called once only to see whether the counter exists; without it the test is skipped rather
    // than failed.
    if (!bytesRead())
        GTEST_SKIP() << "the kernel does not count the bytes read here";

    QTemporaryDir dir;
    const QString path = dir.filePath("Vendrel_Big.txt");
    QFile big(path);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write("[Russian]\r\n");
    ASSERT_TRUE(big.resize(10 * 1024 * 1024));  // the id would be far behind the start
    big.close();

    const qint64 before = *bytesRead();
    EXPECT_EQ(languageIdOfFile(path), 0);
    // The 10 MiB file holds no id, yet fewer than 256 KiB may pass through reads, so the reader
    // must stop after a bounded head; the margin also covers the small read of /proc/self/io
    // itself.
    EXPECT_LT(*bytesRead() - before, 256 * 1024);
    EXPECT_EQ(languageIdOfFile(QStringLiteral("/nonexistent/Vendrel_Ger.txt")), 0);
}

TEST(LanguageSearch, FoldersAreBesideTheProgramInstalledAndTheUsers)
{
    const QString bin = QCoreApplication::applicationDirPath();
    const LanguageFolders folders = LanguageFolders::standard();
    // With the program in /opt/o/bin this is /opt/o/bin/Languages, and the next line, after
    // cleanPath resolves the "..", is /opt/o/share/orlin-contact-sheet/Languages.
    EXPECT_EQ(folders.besideProgram, bin + QStringLiteral("/Languages"));
    EXPECT_EQ(folders.installed, QDir::cleanPath(bin + QStringLiteral("/../share/orlin-contact-sheet/Languages")));
    // test_main points XDG_DATA_HOME at a scratch folder.
    EXPECT_EQ(folders.user, qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/orlin-contact-sheet/Languages"));
    // The order runs from the program's folder to the user's, so with later folders winning a
    // user's file overrides an installed one, which overrides one beside the program.
    EXPECT_EQ(folders.searchOrder(), QStringList({folders.besideProgram, folders.installed, folders.user}));
}

TEST(LanguageMenuRules, CheckMarkAndTranslateEntryFollowTheVisibleItems)
{
    // found lists the ids given a file, cur and sys are the current and system language ids,
    // checked names the item expected to carry the mark, and translateOffered is what
    // updateCheckMarks must return.
    struct Case {
        const char *name;
        std::vector<int> found;  // ids with a file
        int cur;
        int sys;
        const char *checked;
        bool translateOffered;
    };
    // The current language is checked if visible, otherwise English, also for id 0; the return is
    // true when the system language has no visible item (sys 25 with only German found, or sys 55,
    // which has no item) and false when it has one.
    const Case cases[] = {
        {"current language visible", {7}, 7, 9, "German", false},
        {"current language hidden: English", {}, 7, 9, "English", false},
        {"current language English", {7}, 9, 9, "English", false},
        {"no current language: English", {7}, 0, 9, "English", false},
        {"system language visible: no offer", {25}, 9, 25, "English", false},
        {"system language hidden: offer", {7}, 7, 25, "German", true},
        {"system language without an item: offer", {}, 9, 55, "English", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LanguageCatalog catalog;
        // The paths are made up; the rules under test depend only on which ids have a file.
        for (int id : c.found)
            catalog.takeFile(id, QStringLiteral("/languages/file%1.txt").arg(id));
        EXPECT_EQ(catalog.updateCheckMarks(c.cur, c.sys), c.translateOffered);
        for (const LanguageItem &item : catalog.items())
            EXPECT_EQ(item.checked, item.name == QLatin1String(c.checked)) << item.name.toStdString();
    }
}
