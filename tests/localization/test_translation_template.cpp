// The translator's starting file made from the template: its lines, its
// bytes, where it goes, and that nothing is ever replaced.

#include "TestImages.h"
#include "localization/LanguageFile.h"
#include "localization/TranslationTemplate.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orlin;
using orlin::test::readFile;
using orlin::test::writeFile;
using Outcome = TranslationExport::Outcome;

namespace {

// A small template as shipped: UTF-8 with a mark, CR LF, notes for the
// translator in "////" lines, the id placeholder commented out.
const QString kTemplate = QStringLiteral(
    "[Orlin Contact Sheet v.1.3 - Template]\r\n"
    "//priLangId=XX\r\n"
    "//// Notes for translators: these lines go\r\n"
    "////\r\n"
    "msg_PrName=Contact Sheet Maker\r\n"
    "\r\n"
    "// A comment of the file stays\r\n"
    "msgRows=Größe\r\n"
    "//// last note\r\n");

// Fixture with a temporary root holding the three language folders. SetUp creates only the folder
// beside the program, so the installed and user folders exist only when a test or the export makes
// them.
class TranslationExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QDir r(root.path());
        folders = {r.filePath("bin/Languages"), r.filePath("share/orlin-contact-sheet/Languages"),
                   r.filePath("data/orlin-contact-sheet/Languages")};
        // The user folder is left absent on purpose, so WithoutATemplateNothingIsWritten can check
        // that a failed export did not create it.
        QDir().mkpath(folders.besideProgram);
    }
    void installTemplate(const QString &folder)
    {
        QDir().mkpath(folder);
        // The template is written with the three-byte mark in front of its UTF-8 text.
        // Vendrel_000.tx_ is the name the export finds it by, as the templatePath check in the
        // read-only test shows.
        writeFile(folder, "Vendrel_000.tx_", "\xEF\xBB\xBF" + kTemplate.toUtf8());
    }
    // Every file under root, relative to it.
    QStringList allFiles() const
    {
        QStringList files;
        const QDir r(root.path());
        // Folders are walked in searchOrder, and a folder that does not exist lists no names. The
        // expected list in the read-only test therefore puts the installed folder's file before
        // the user folder's.
        for (const QString &folder : folders.searchOrder()) {
            const QStringList names = QDir(folder).entryList(QDir::Files);
            for (const QString &name : names)
                files << r.relativeFilePath(QDir(folder).filePath(name));
        }
        return files;
    }

    QTemporaryDir root;
    LanguageFolders folders;
};

}  // namespace

TEST_F(TranslationExportTest, FileHasTheTitleTheIdLineAndNoNotes)
{
    struct Case {
        const char *language;
        int id;
        const char *fileName;
        QStringList lines;
    };
    // Each case expects the file name built from the first three letters of the language,
    // "Scots_Gaelic" giving "Sco". The title gets " - <language>" in place of " - Template". The
    // id placeholder becomes the number plus the activation hint, the "////" notes are dropped,
    // and blank lines and single "//" comments stay.
    const Case cases[] = {
        {"Russian",
         25,
         "Vendrel_Rus.txt",
         {"[Orlin Contact Sheet v.1.3 - Russian]", "//priLangId=25  <--Remove leading double-slash to activate this file",
          "msg_PrName=Contact Sheet Maker", "", "// A comment of the file stays", "msgRows=Größe"}},
        {"German",
         7,
         "Vendrel_Ger.txt",
         {"[Orlin Contact Sheet v.1.3 - German]", "//priLangId=7  <--Remove leading double-slash to activate this file",
          "msg_PrName=Contact Sheet Maker", "", "// A comment of the file stays", "msgRows=Größe"}},
        {"Scots_Gaelic",
         60,
         "Vendrel_Sco.txt",
         {"[Orlin Contact Sheet v.1.3 - Scots_Gaelic]",
          "//priLangId=60  <--Remove leading double-slash to activate this file", "msg_PrName=Contact Sheet Maker", "",
          "// A comment of the file stays", "msgRows=Größe"}},
    };
    // One template serves all three cases. Each case writes a different file, so no export finds
    // an earlier one and reports AlreadyThere.
    installTemplate(folders.besideProgram);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        const TranslationExport made = exportTranslationTemplate(folders, QLatin1String(c.language), c.id);
        const QString target = QDir(folders.besideProgram).filePath(QLatin1String(c.fileName));
        EXPECT_EQ(made.outcome, Outcome::Written);
        EXPECT_EQ(made.targetPath, target);
        // When a file is written, the path shown to the user is the new file itself.
        EXPECT_EQ(made.shownPath, target);

        const QByteArray bytes = readFile(target);
        // This is an ASSERT because the mid(3) below relies on the mark being there.
        ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
        // Splitting on CR LF leaves an empty last element after the final terminator. Six lines
        // therefore split into seven parts.
        const QStringList written = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
        EXPECT_EQ(written.size(), c.lines.size() + 1);  // every line ends with CR LF, the last too
        for (qsizetype i = 0; i < c.lines.size() && i < written.size(); ++i)
            EXPECT_EQ(written[i], c.lines[i]) << "line " << i + 1;
        EXPECT_TRUE(written.last().isEmpty());
        // Each LF belongs to a CR LF pair, so no bare line end is written.
        EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
        // Read back as any language file is, it is the same text.
        EXPECT_EQ(readLanguageFile(target), c.lines);
    }
}

TEST_F(TranslationExportTest, NoteLineBeforeTheIdLineAndAtTheTop)
{
    // A note line may come before the id line and at the very top or bottom. The id line is still
    // found and rewritten, and all notes vanish. The title is rebuilt, not copied: "[Template]"
    // still becomes the full product title.
    const QStringList lines = translationLines(
        {"[Template]", "////", "//priLangId=XX", "//// a", "x=1", "////"}, QStringLiteral("French"), 12);
    EXPECT_EQ(lines, QStringList({"[Orlin Contact Sheet v.1.3 - French]",
                                  "//priLangId=12  <--Remove leading double-slash to activate this file", "x=1"}));
    // No input lines, or only note lines, give no output at all, not even a title.
    EXPECT_TRUE(translationLines({}, QStringLiteral("French"), 12).isEmpty());
    EXPECT_TRUE(translationLines({"////", "//// b"}, QStringLiteral("French"), 12).isEmpty());
}

TEST_F(TranslationExportTest, ExistingFileIsNeverReplaced)
{
    installTemplate(folders.besideProgram);
    ASSERT_EQ(exportTranslationTemplate(folders, QStringLiteral("Russian"), 25).outcome, Outcome::Written);
    const QString target = QDir(folders.besideProgram).filePath("Vendrel_Rus.txt");
    // The user's own work replaces the written file, so the second export meets a file that
    // differs from what it would write.
    writeFile(folders.besideProgram, "Vendrel_Rus.txt", "my translation so far");

    // A second export for the same language reports AlreadyThere and shows the existing file. Its
    // bytes stay as the user left them.
    const TranslationExport again = exportTranslationTemplate(folders, QStringLiteral("Russian"), 25);
    EXPECT_EQ(again.outcome, Outcome::AlreadyThere);
    EXPECT_EQ(again.shownPath, target);
    EXPECT_EQ(readFile(target), QByteArray("my translation so far"));
}

TEST_F(TranslationExportTest, ReadOnlyProgramFolderSendsTheFileToTheUsersFolder)
{
    // An installed program: the template in the shared data folder, which
    // the user may not write to.
    installTemplate(folders.installed);
    // The writability predicate makes the installed folder unwritable and leaves every other
    // folder to the real isWritableFolder check.
    const auto writableExceptInstalled = [this](const QString &folder) {
        return folder != folders.installed && isWritableFolder(folder);
    };
    const TranslationExport made =
        exportTranslationTemplate(folders, QStringLiteral("Russian"), 25, writableExceptInstalled);
    const QString target = QDir(folders.user).filePath("Vendrel_Rus.txt");
    EXPECT_EQ(made.outcome, Outcome::Written);
    // The template is still read from the installed folder, but the new file goes to the user
    // folder. allFiles confirms that nothing lands beside the program and that the user folder was
    // created for it.
    EXPECT_EQ(made.templatePath, QDir(folders.installed).filePath("Vendrel_000.tx_"));
    EXPECT_EQ(made.shownPath, target);
    EXPECT_EQ(allFiles(), QStringList({"share/orlin-contact-sheet/Languages/Vendrel_000.tx_",
                                       "data/orlin-contact-sheet/Languages/Vendrel_Rus.txt"}));
}

TEST_F(TranslationExportTest, WithoutATemplateNothingIsWritten)
{
    struct Case {
        const char *name;
        QByteArray templateBytes;  // empty: no template at all
        Outcome outcome;
    };
    // A missing template gives NoTemplate. A template of only the mark has no lines, so
    // translationLines yields nothing and the export reports Failed.
    const Case cases[] = {
        {"no template", {}, Outcome::NoTemplate},
        {"empty template", "\xEF\xBB\xBF", Outcome::Failed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's template is removed, so each case starts from its own state.
        QFile::remove(QDir(folders.besideProgram).filePath("Vendrel_000.tx_"));
        if (!c.templateBytes.isEmpty())
            writeFile(folders.besideProgram, "Vendrel_000.tx_", c.templateBytes);
        const TranslationExport made = exportTranslationTemplate(folders, QStringLiteral("Russian"), 25);
        EXPECT_EQ(made.outcome, c.outcome);
        // In both outcomes the shown path is the template's expected location beside the program,
        // even when no file is there.
        EXPECT_EQ(made.shownPath, QDir(folders.besideProgram).filePath("Vendrel_000.tx_"));
        EXPECT_FALSE(QFile::exists(made.targetPath));
        // A failed export must not create the user folder as a side effect.
        EXPECT_FALSE(QFileInfo::exists(folders.user));
    }
}
