// The texts of the program: language files (encodings, line ends, entry
// lines) looked up by key, and SetLanguage writing them into the windows.

#include "MainWindowLookup.h"
#include "TestImages.h"
#include "localization/LanguageFile.h"
#include "localization/MessageTable.h"
#include "localization/UiTexts.h"
#include "mainwindow/TfrmMain.h"
#include "platform/Locale.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace orlin;
using orlin::test::findMainWindowControls;
using orlin::test::writeFile;

namespace {

// The primary language id of German, as the locale table later in this file maps de_DE to 7.
constexpr int kGerman = 7;

QByteArray utf16(const QString &text, QStringConverter::Encoding encoding)
{
    // A QStringEncoder with default flags writes no byte order mark, so callers put the mark in
    // front themselves.
    return QStringEncoder(encoding)(text);
}

// Every text SetLanguage writes, by a name for its target.
QMap<QString, QString> shownTexts(TfrmMain &window)
{
    // Each entry reads one widget text. The tooltip and the accessible name are joined with '|' so
    // both are compared. The loop adds every message-table key as read through uiTexts.
    const MainWindowControls c = findMainWindowControls(window);
    QMap<QString, QString> t;
    t["caption"] = window.windowTitle();
    t["L3"] = c.L3->text();
    t["LAlb"] = c.LAlb->text();
    t["LDir"] = c.LDir->text();
    t["btnAdv"] = c.btnAdv->text();
    t["mnuFile"] = c.mnuFile->title();
    t["mnuHelp"] = c.mnuHelp->title();
    t["mnuLanguage"] = c.mnuLanguage->title();
    t["R1"] = c.R1->toolTip() + '|' + c.R1->accessibleName();
    t["R2"] = c.R2->toolTip() + '|' + c.R2->accessibleName();
    t["R3"] = c.R3->toolTip() + '|' + c.R3->accessibleName();
    t["R4"] = c.R4->toolTip() + '|' + c.R4->accessibleName();
    t["btnStart"] = c.btnStart->text();
    t["btnCancel"] = c.btnCancel->text();
    t["mnuExit"] = c.mnuExit->text();
    t["btnAdd"] = c.btnAdd->text();
    t["btnAddAll"] = c.btnAddAll->text();
    t["btnRemove"] = c.btnRemove->text();
    t["btnRemoveAll"] = c.btnRemoveAll->text();
    t["ChB1"] = c.ChB1->text();
    t["ChB2"] = c.ChB2->text();
    t["CB1 0"] = c.CB1->itemText(0);
    t["CB1 6"] = c.CB1->itemText(6);
    t["mnuAbout"] = c.mnuAbout->text();
    t["LV1"] = c.LV1->toolTip();
    t["LV2"] = c.LV2->toolTip();
    for (const MessageEntry &e : messageTable())
        t[QStringLiteral("uiTexts ") + e.key] = uiTexts(window).text(e.key);
    return t;
}

class LanguageWindow : public ::testing::Test {
protected:
    // Installs bytes as the language file of German and makes German the
    // current language.
    void useLanguageFile(const QByteArray &bytes)
    {
        // Each call writes the same file name again, so every test case replaces the file of the
        // case before it.
        const QString path = writeFile(dir.path(), QStringLiteral("Vendrel_German.txt"), bytes);
        window.languageCatalog().takeFile(kGerman, path);
        window.setCurLangId(kGerman);
        window.SetLanguage();
    }
    // The UTF-8 mark in front makes the text decode as UTF-8 whatever the locale is.
    void useLanguageText(const QString &text) { useLanguageFile("\xEF\xBB\xBF" + text.toUtf8()); }

    void backToEnglish()
    {
        // 9 is English, as the locale table maps en_US.
        window.setCurLangId(9);
        window.SetLanguage();
    }

    QTemporaryDir dir;
    TfrmMain window;
};

}  // namespace

TEST(LanguageFileLines, SplitAtEveryKindOfLineEndKeepingCommentsAndEmptyLines)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        QStringList lines;
    };
    // "\r\n" is one break, but "\n\r" is two and gives an empty line. A break at the very end adds
    // no empty line: "a\r\n\r\n//c\r\n" gives three lines.
    const Case cases[] = {
        {"empty", "", {}},
        {"CR LF, trailing break", "a\r\n\r\n//c\r\n", {"a", "", "//c"}},
        {"LF only", "a\nb", {"a", "b"}},
        {"CR only", "a\rb\r", {"a", "b"}},
        {"LF then CR is two breaks", "a\n\rb", {"a", "", "b"}},
        {"mark is not text", "\xEF\xBB\xBFpriLangId=7\n", {"priLangId=7"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeLanguageLines(c.bytes), c.lines);
    }
}

TEST_F(LanguageWindow, TranslateTakesTheFirstEntryLineOfAKeyAsIs)
{
    // "msgRows=" is 8 characters, so with 5000 'a' the line has 5008. Cut at 4096 it keeps 4096 -
    // 8 = 4088 'a'. The msgColumns entry after it must still be found.
    const QString longValue(5000, u'a');
    struct Case {
        const char *name;
        QString fileText;
        QString expected;  // of Translate("msgRows")
    };
    // When there is no usable entry, Translate returns the key. The key has to match exactly, so a
    // blank before the key or before '=', or a change of case, gives no entry. An empty value also
    // gives the key, and it still blocks a later entry for the same key.
    const Case cases[] = {
        {"entry", "msgRows=Zeilen", "Zeilen"},
        {"blank before =", "msgRows =Zeilen", "msgRows"},
        {"key and = only", "msgRows=", "msgRows"},
        {"value with =", "msgRows=a=b=", "a=b="},
        {"trailing blanks stay", "msgRows=Zeilen  ", "Zeilen  "},
        {"comment", "//msgRows=x", "msgRows"},
        {"blank before key", " msgRows=x", "msgRows"},
        {"first of two wins", "msgRows=erste\nmsgRows=zweite", "erste"},
        {"first of two wins even when empty", "msgRows=\nmsgRows=zweite", "msgRows"},
        {"case differs", "msgrows=x\nMSGROWS=y", "msgRows"},
        {"CR only", "msgRows=x\rmsgColumns=y\r", "x"},
        {"LF only", "msgColumns=y\nmsgRows=x\n", "x"},
        {"CR LF", "msgColumns=y\r\n\r\nmsgRows=x\r\n", "x"},
        {"line cut at 4096", "msgRows=" + longValue + "\nmsgColumns=y", QString(4096 - 8, u'a')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        useLanguageText(c.fileText);
        EXPECT_EQ(window.Translate(QStringLiteral("msgRows")), c.expected);
        // The options dialog's label reads the same text.
        EXPECT_EQ(uiTexts(window).text("msgRows"), c.expected);
    }
    // The file of the last case is still in place. Its msgColumns entry comes right after the cut
    // long line.
    EXPECT_EQ(window.Translate(QStringLiteral("msgColumns")), QStringLiteral("y"));  // after the long line
}

TEST_F(LanguageWindow, EncodingFollowsTheByteOrderMarkElseTheLocale)
{
    const QString text = QStringLiteral("msgRows=Größe àéü\r\nmsgColumns=Spalten\r\n");
    QStringDecoder system(QStringDecoder::System);
    // The UTF-8 bytes are decoded as the locale decodes unmarked files. Under a UTF-8 locale this
    // is the real text; under another locale it differs.
    const QString unmarked = system(text.toUtf8());
    struct Case {
        const char *name;
        QByteArray bytes;
        QString expected;
    };
    const Case cases[] = {
        {"UTF-8 mark", "\xEF\xBB\xBF" + text.toUtf8(), QStringLiteral("Größe àéü")},
        {"UTF-16 LE mark", QByteArray("\xFF\xFE") + utf16(text, QStringConverter::Utf16LE), QStringLiteral("Größe àéü")},
        {"UTF-16 BE mark", QByteArray("\xFE\xFF") + utf16(text, QStringConverter::Utf16BE), QStringLiteral("Größe àéü")},
        {"no mark: the locale's encoding", text.toUtf8(),
         unmarked.mid(8, unmarked.indexOf(u'\r') - 8)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        useLanguageFile(c.bytes);
        EXPECT_EQ(window.Translate(QStringLiteral("msgRows")), c.expected);
        // msgColumns is ASCII, so it reads the same under every mark.
        EXPECT_EQ(window.Translate(QStringLiteral("msgColumns")), QStringLiteral("Spalten"));
    }
}

TEST_F(LanguageWindow, ComposedTextsStandInWithTheKeyWhenTheFileLacksIt)
{
    useLanguageText(QStringLiteral("msgRows=Zeilen\nmsgColors=Farben\n"));
    // The title joins "Orlin - " and msg_PrName, which falls back to its key.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Orlin - msg_PrName"));
    // msgAbout is followed by " Orlin Contact Sheet", and the menu item adds "...".
    EXPECT_EQ(uiTexts(window).text("msgAbout"), QStringLiteral("msgAbout Orlin Contact Sheet"));
    EXPECT_EQ(findMainWindowControls(window).mnuAbout->text(), QStringLiteral("msgAbout Orlin Contact Sheet..."));
    // msgColors is padded with one blank on each side.
    EXPECT_EQ(uiTexts(window).text("msgColors"), QStringLiteral(" Farben "));
    EXPECT_EQ(findMainWindowControls(window).btnStart->text(), QStringLiteral("btnStart"));

    useLanguageText(QStringLiteral("msg_PrName=Kontaktbogen\nmsgAbout=Über\n"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Orlin - Kontaktbogen"));
    EXPECT_EQ(findMainWindowControls(window).mnuAbout->text(), QStringLiteral("Über Orlin Contact Sheet..."));
}

TEST_F(LanguageWindow, EveryTextFollowsTheFileAndEnglishRestoresThemAll)
{
    window.SetLanguage();  // CurLangId from the locale; no file known for it
    const QMap<QString, QString> english = shownTexts(window);
    EXPECT_EQ(english["mnuExit"], QStringLiteral("Exit"));
    EXPECT_EQ(english["uiTexts msgColors"], QStringLiteral(" Colors "));

    // The file maps every message-table key to "T_" plus the key, and it is written as UTF-16 LE
    // with its mark.
    QString file = QStringLiteral("[Deutsch]\r\npriLangId=07\r\n");
    for (const MessageEntry &e : messageTable())
        file += QStringLiteral("%1=T_%1\r\n").arg(QLatin1String(e.key));
    QSignalSpy changed(&uiTexts(window), &UiTexts::changed);
    useLanguageFile("\xFF\xFE" + utf16(file, QStringConverter::Utf16LE));
    // The count is at least 1, not exactly 1, so changed may be sent more than once per change of
    // language.
    EXPECT_GE(changed.count(), 1);

    const QMap<QString, QString> translated = shownTexts(window);
    for (auto it = english.cbegin(); it != english.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        // Every shown text differs from English, so no target of SetLanguage is left untranslated.
        EXPECT_NE(translated[it.key()], it.value());
    }
    // Some widgets share a key. btnCancel and mnuExit both show btnExit, ChB2 shows strPreview,
    // LV2 shows hintRightClick, and R2 uses btnRotate270 for both its tooltip and its accessible
    // name.
    EXPECT_EQ(translated["btnCancel"], QStringLiteral("T_btnExit"));
    EXPECT_EQ(translated["mnuExit"], QStringLiteral("T_btnExit"));
    EXPECT_EQ(translated["ChB2"], QStringLiteral("T_strPreview"));
    EXPECT_EQ(translated["LV2"], QStringLiteral("T_hintRightClick"));
    EXPECT_EQ(translated["R2"], QStringLiteral("T_btnRotate270|T_btnRotate270"));
    EXPECT_EQ(translated["uiTexts msgESC"], QStringLiteral("T_msgESC"));
    EXPECT_EQ(translated["uiTexts msgZoomIn"], QStringLiteral("T_msgZoomIn"));

    backToEnglish();
    // Going back to English restores every text exactly, including the ones the German file
    // changed.
    EXPECT_EQ(shownTexts(window), english);
    EXPECT_EQ(findMainWindowControls(window).mnuExit->text(), QStringLiteral("Exit"));
}

TEST_F(LanguageWindow, TypeFilterKeepsItsItemAcrossALanguageChange)
{
    QComboBox *filter = findMainWindowControls(window).CB1;
    filter->setCurrentIndex(3);
    const QString tiff = filter->itemText(3);
    // The file translates only the first and last items. Item 3 keeps its text, and the current
    // index survives the change of language.
    useLanguageText(QStringLiteral("strAllGraphics=Alle Bilder\nstrAllFiles=Alle Dateien (*.*)\n"));
    EXPECT_EQ(filter->currentIndex(), 3);
    EXPECT_EQ(filter->itemText(0), QStringLiteral("Alle Bilder"));
    EXPECT_EQ(filter->itemText(3), tiff);
    EXPECT_EQ(filter->itemText(6), QStringLiteral("Alle Dateien (*.*)"));
    backToEnglish();
    EXPECT_EQ(filter->currentIndex(), 3);
    EXPECT_EQ(filter->itemText(6), QStringLiteral("All Files (*.*)"));
}

TEST_F(LanguageWindow, MarkupInAValueShowsLiterally)
{
    window.show();  // first: showing applies the stored language
    useLanguageText(QStringLiteral("msg_Files_for_Indexing=<b>x</b>\nmsg_Index_name=<i>n</i>\n"
                                   "btnOriginalOrientation=<b>r</b>\n"));
    const MainWindowControls c = findMainWindowControls(window);
    EXPECT_EQ(c.L3->text(), QStringLiteral("<b>x</b>"));
    // Plain text format makes the markup show as characters.
    EXPECT_EQ(c.L3->textFormat(), Qt::PlainText);
    EXPECT_EQ(c.LAlb->text(), QStringLiteral("<i>n</i>"));
    EXPECT_EQ(c.LAlb->textFormat(), Qt::PlainText);

    // The hint is shown as the text it is, not as bold "r".
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), c.R1->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(c.R1, &help);
    // The shown tooltip equals the markup escaped by convertFromPlainText, so "<b>" appears as
    // text and not as bold.
    EXPECT_EQ(QToolTip::text(), Qt::convertFromPlainText(QStringLiteral("<b>r</b>"), Qt::WhiteSpaceNoWrap));
    // Hidden so that the tooltip does not carry over into later tests.
    QToolTip::hideText();
}

TEST_F(LanguageWindow, MissingOrUnreadableFileKeepsEnglish)
{
    backToEnglish();
    const QMap<QString, QString> english = shownTexts(window);

    // Unreadable: access denied, or (with the rights to read anything) a
    // file whose reading fails.
    const QString denied = writeFile(dir.path(), QStringLiteral("Vendrel_French.txt"), "btnStart=Lancer\n");
    // An empty permission set removes every permission bit.
    QFile::setPermissions(denied, {});
    QString unreadable = denied;
    if (QFile probe(denied); probe.open(QIODevice::ReadOnly))
        unreadable = QStringLiteral("/proc/self/mem");

    struct Case {
        const char *name;
        QString path;
    };
    const Case cases[] = {
        {"no path", {}},
        {"removed", dir.filePath("Vendrel_Gone.txt")},
        {"a folder", dir.path()},
        {"unreadable", unreadable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from German with btnStart=Los, so a return to English is visible. The
        // ASSERT confirms that starting point.
        useLanguageText(QStringLiteral("btnStart=Los\n"));
        ASSERT_EQ(findMainWindowControls(window).btnStart->text(), QStringLiteral("Los"));
        // French, id 12 in the locale table, gets the bad path.
        window.languageCatalog().takeFile(12, c.path);
        window.setCurLangId(12);
        window.SetLanguage();
        EXPECT_EQ(shownTexts(window), english);
    }
    // A language without any item is English too.
    window.setCurLangId(25);
    window.SetLanguage();
    EXPECT_EQ(shownTexts(window), english);
}

TEST(LanguageLocale, PrimaryIdsAreNumberedAsOnWindows)
{
    struct Case {
        const char *locale;
        int id;
    };
    // Locales that are not in the table, such as C and eo, give English 9. Both Norwegian forms
    // give 20, and Croatian and Serbian both give 26.
    const Case cases[] = {
        {"en_US", 9}, {"de_DE", 7},  {"fr_FR", 12}, {"es_ES", 10}, {"it_IT", 16}, {"nl_NL", 19},
        {"pt_BR", 22}, {"ru_RU", 25}, {"pl_PL", 21}, {"cs_CZ", 5},  {"hu_HU", 14}, {"sv_SE", 29},
        {"nb_NO", 20}, {"nn_NO", 20}, {"ja_JP", 17}, {"zh_CN", 4},  {"hr_HR", 26}, {"sr_RS", 26},
        {"uk_UA", 34}, {"sl_SI", 36}, {"C", 9},      {"eo", 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(primaryLanguageId(QLocale(QLatin1String(c.locale))), c.id);
    }
}

TEST(LanguageLocale, SystemLanguageIsTheLocalesAndTheInterfaceIsEnglishUntilShown)
{
    TfrmMain window;
    // The system id follows the locale, but the current language is English 9 until the window is
    // shown.
    EXPECT_EQ(window.CurLangId(), 9);
    EXPECT_EQ(window.SysLangId(), userPrimaryLanguageId());
}
