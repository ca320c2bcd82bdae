// The Language submenu in the window: the languages found, the check mark,
// choosing a language, and the offer to translate the program.

#include "MainWindowLookup.h"
#include "TestImages.h"
#include "about/ProgramInfo.h"
#include "localization/TfrmTranslate.h"
#include "mainwindow/LanguageMenu.h"
#include "mainwindow/TfrmMain.h"
#include "settings/SettingsStore.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace orlin;
using orlin::test::findMainWindowControls;
using orlin::test::readFile;
using orlin::test::writeFile;

namespace {

// Each test has its own stores and language folders.
class LanguageMenuWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old values are kept so TearDown can restore them.
        oldConfig = qgetenv("XDG_CONFIG_HOME");
        oldMachine = qgetenv("ORLIN_MACHINE_CONFIG");
        // Both stores are pointed into the temporary root, so each test starts with empty settings
        // of its own.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath("config")));
        qputenv("ORLIN_MACHINE_CONFIG", QFile::encodeName(root.filePath("machine/OrlinIndx.reg")));
        const QDir r(root.path());
        folders = {r.filePath("bin/Languages"), r.filePath("share/orlin-contact-sheet/Languages"),
                   r.filePath("data/orlin-contact-sheet/Languages")};
        // Only the folder beside the program is created, and every language file in these tests is
        // written there.
        QDir().mkpath(folders.besideProgram);
        // The window is made after the environment is set, so it uses the test stores.
        window = std::make_unique<TfrmMain>();
        window->setLanguageFolders(folders);
        window->setTranslateDialog(&translate);
    }
    void TearDown() override
    {
        // The window is destroyed before the environment is restored, so it still sees the test
        // stores while it goes.
        window.reset();
        qputenv("XDG_CONFIG_HOME", oldConfig);
        qputenv("ORLIN_MACHINE_CONFIG", oldMachine);
    }

    QString language(const QString &name, const QByteArray &text)
    {
        // Language files get the UTF-8 mark in front.
        return writeFile(folders.besideProgram, name, "\xEF\xBB\xBF" + text);
    }
    QAction *item(const char *name) const { return window->languageMenu().item(QLatin1String(name)); }
    // Emitting aboutToShow runs the menu's update without opening a popup.
    void openMenu() { emit findMainWindowControls(*window).mnuLanguage->aboutToShow(); }
    std::optional<int> storedLanguage() const
    {
        SettingsStore store(SettingsStore::filePath(SettingsStore::Hive::CurrentUser));
        qint32 id = 0;
        // Gives nullopt when the user store cannot be opened or Language does not read Ok.
        if (!store.open() || store.readInt(QStringLiteral("Language"), &id) != SettingsStore::Read::Ok)
            return std::nullopt;
        return id;
    }
    template <typename T> T *translateControl(const char *name) const
    {
        return translate.findChild<T *>(QLatin1String(name));
    }

    QTemporaryDir root;
    QByteArray oldConfig, oldMachine;
    LanguageFolders folders;
    TfrmTranslate translate;
    std::unique_ptr<TfrmMain> window;
};

}  // namespace

TEST_F(LanguageMenuWindow, MenuHoldsTranslateSeparatorAndEveryLanguageInOrder)
{
    const MainWindowControls c = findMainWindowControls(*window);
    const QList<QAction *> actions = c.mnuLanguage->actions();
    ASSERT_EQ(actions.size(), 60);
    // The two translate actions come first, and the language items follow in languageItems order.
    EXPECT_EQ(actions[0], c.tbTranslate);
    EXPECT_EQ(actions[1], c.tbTranslate2);
    const std::vector<LanguageItem> &items = window->languageItems();
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(items[i].name.toStdString());
        QAction *action = actions[int(i) + 2];
        EXPECT_EQ(action->objectName(), items[i].name);
        EXPECT_EQ(action->text(), items[i].caption);
        EXPECT_EQ(action->data().toInt(), items[i].tag);
        EXPECT_TRUE(action->isCheckable());
        // Before any search only English is visible.
        EXPECT_EQ(action->isVisible(), items[i].name == QLatin1String("English"));
    }
}

TEST_F(LanguageMenuWindow, SearchShowsTheLanguagesFoundWithTheirFiles)
{
    const QString german = language("Vendrel_Ger.txt", "[Deutsch]\r\npriLangId=07\r\n");
    const QString english = language("Vendrel_Eng.txt", "[English]\r\npriLangId=09\r\nmsg_PrName=Nope\r\n");
    window->SearchLanguages();
    EXPECT_TRUE(item("German")->isVisible());
    // A language with a file becomes visible and keeps that file's path as its filePath property.
    // French has no file and stays hidden.
    EXPECT_EQ(item("German")->property("filePath").toString(), german);
    EXPECT_FALSE(item("French")->isVisible());
    // English also records its file, but below its msg_PrName of "Nope" is not used.
    EXPECT_TRUE(item("English")->property("filePath").toString() == english);

    // English always takes the built-in texts, whatever its file says.
    window->setCurLangId(9);
    window->SetLanguage();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Orlin - Contact Sheet Maker"));
}

TEST_F(LanguageMenuWindow, OpeningTheMenuSetsCheckMarkAndTranslateEntry)
{
    language("Vendrel_Ger.txt", "priLangId=07\r\n");
    window->SearchLanguages();
    const MainWindowControls c = findMainWindowControls(*window);
    struct Case {
        const char *name;
        int cur;
        int sys;
        const char *checked;
        bool translateShown;
    };
    // Current 12 has no visible item, so the check falls to English. The translate entries show
    // only when the system language is not English and has no file. German (7) has one, and 55 has
    // no item but still shows them.
    const Case cases[] = {
        {"current visible", 7, 25, "German", true},
        {"current hidden: English", 12, 25, "English", true},
        {"system language offered", 9, 7, "English", false},
        {"system language English", 7, 9, "German", false},
        {"system language without an item", 9, 55, "English", true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        window->setCurLangId(k.cur);
        window->setSysLangId(k.sys);
        openMenu();
        for (const LanguageItem &language : window->languageItems())
            EXPECT_EQ(item(qPrintable(language.name))->isChecked(), language.name == QLatin1String(k.checked))
                << language.name.toStdString();
        EXPECT_EQ(c.tbTranslate->isVisible(), k.translateShown);
        EXPECT_EQ(c.tbTranslate2->isVisible(), k.translateShown);
    }
}

TEST_F(LanguageMenuWindow, ChoosingALanguageKeepsItAndAppliesIt)
{
    language("Vendrel_Ger.txt", "[Deutsch]\r\npriLangId=07\r\nmsg_PrName=Kontaktbogen\r\n");
    window->SearchLanguages();
    window->show();
    EXPECT_EQ(window->CurLangId(), 9);

    item("German")->trigger();
    // Choosing a language writes its id to the user store and applies it at once.
    EXPECT_EQ(storedLanguage(), 7);
    EXPECT_EQ(window->CurLangId(), 7);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Orlin - Kontaktbogen"));
    item("German")->trigger();  // the current language again: applied again
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Orlin - Kontaktbogen"));

    item("English")->trigger();
    EXPECT_EQ(storedLanguage(), 9);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Orlin - Contact Sheet Maker"));

    // A store that cannot be read is left alone, and so is the language.
    writeFile(root.filePath("config/Tarnwick"), "OrlinIndx.reg", "[\\Software\\Tarnwick\\OrlinIndx\\1.3]\n\"x\n");
    item("German")->trigger();
    EXPECT_EQ(window->CurLangId(), 9);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Orlin - Contact Sheet Maker"));
}

TEST_F(LanguageMenuWindow, ShowingTheWindowAppliesTheStoredLanguage)
{
    language("Vendrel_Ger.txt", "[Deutsch]\r\npriLangId=07\r\nmsg_PrName=Kontaktbogen\r\n");
    QDir().mkpath(root.filePath("machine"));
    SettingsStore machine(SettingsStore::filePath(SettingsStore::Hive::Machine));
    ASSERT_TRUE(machine.open());
    // Only the machine store holds a language, as StrLanguage "xxx07". Showing the window yields
    // id 7 from it and writes 7 to the user store.
    machine.writeString(QStringLiteral("StrLanguage"), QStringLiteral("xxx07"));
    ASSERT_TRUE(machine.save());

    window->SearchLanguages();
    window->show();
    EXPECT_EQ(window->CurLangId(), 7);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Orlin - Kontaktbogen"));
    EXPECT_EQ(storedLanguage(), 7);
}

TEST_F(LanguageMenuWindow, TranslateOffersTheFileOfTheSystemsLanguage)
{
    writeFile(folders.besideProgram, "Vendrel_000.tx_",
              "\xEF\xBB\xBF[Template]\r\n//priLangId=XX\r\n//// note\r\nbtnStart=Start\r\n");
    struct Case {
        const char *name;
        int sys;
        const char *language;
        const char *fileName;
    };
    // System id 46 is offered under the Serbian item, and Scots_Gaelic keeps its underscore in the
    // title. In all three cases the target is "Vendrel_" plus the first three letters of the item
    // name plus ".txt".
    const Case cases[] = {
        {"Russian", 25, "Russian", "Vendrel_Rus.txt"},
        {"Sorbian goes by its item's name", 46, "Serbian", "Vendrel_Ser.txt"},
        {"Scots Gaelic", 60, "Scots_Gaelic", "Vendrel_Sco.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        window->setSysLangId(c.sys);
        window->tbTranslateClick();
        const QString target = QDir(folders.besideProgram).filePath(QLatin1String(c.fileName));
        ASSERT_TRUE(QFile::exists(target));
        EXPECT_TRUE(translate.isVisible());
        // The dialog is not modal, so the main window stays usable while it is open.
        EXPECT_FALSE(translate.isModal());
        EXPECT_EQ(translate.windowTitle(), QStringLiteral("Translate me to %1!").arg(QLatin1String(c.language)));
        EXPECT_EQ(translateControl<QLabel>("Label1")->text(),
                  QStringLiteral("Currently there is no %1 translation of this program, but you can translate it by "
                                 "yourself, it is not very hard. You can edit the file:")
                      .arg(QLatin1String(c.language)));
        EXPECT_EQ(translateControl<QLineEdit>("Edit1")->text(), target);
        EXPECT_TRUE(translateControl<QLineEdit>("Edit1")->isReadOnly());
        EXPECT_EQ(translateControl<QLabel>("Label2")->text(),
                  QStringLiteral("You can send your translation to ") + translationEmailAddress());

        // Again: the same dialog, the translator's work kept.
        writeFile(folders.besideProgram, QLatin1String(c.fileName), "work in progress");
        window->tbTranslateClick();
        EXPECT_TRUE(translate.isVisible());
        EXPECT_EQ(readFile(target), QByteArray("work in progress"));
    }
    // The dialog and its controls keep fixed sizes and places after all three cases.
    EXPECT_EQ(translate.size(), QSize(394, 160));
    EXPECT_EQ(translateControl<QLabel>("Label1")->geometry(), QRect(8, 8, 378, 29));
    EXPECT_EQ(translateControl<QLineEdit>("Edit1")->geometry(), QRect(8, 47, 378, 21));
    EXPECT_EQ(translateControl<QLabel>("Label2")->geometry(), QRect(12, 74, 378, 29));
    EXPECT_EQ(translateControl<QWidget>("btnOK")->geometry(), QRect(160, 127, 75, 25));
}

TEST_F(LanguageMenuWindow, TranslateWithoutTemplateShowsWhereTheTemplateBelongs)
{
    window->setSysLangId(25);
    window->tbTranslateClick();
    EXPECT_TRUE(translate.isVisible());
    // Without a template, the field shows where the template belongs, and no file is made.
    EXPECT_EQ(translateControl<QLineEdit>("Edit1")->text(),
              QDir(folders.besideProgram).filePath(QStringLiteral("Vendrel_000.tx_")));
    EXPECT_TRUE(QDir(folders.besideProgram).isEmpty());
}

TEST_F(LanguageMenuWindow, TranslateForALanguageWithoutAnItemDoesNothing)
{
    writeFile(folders.besideProgram, "Vendrel_000.tx_", "\xEF\xBB\xBF[Template]\r\n//priLangId=XX\r\n");
    // For these system ids there is no language item: the dialog stays hidden and the template is
    // not copied.
    for (int sys : {55, 57, 61}) {
        SCOPED_TRACE(sys);
        window->setSysLangId(sys);
        findMainWindowControls(*window).tbTranslate->trigger();
        EXPECT_FALSE(translate.isVisible());
        EXPECT_EQ(QDir(folders.besideProgram).entryList(QDir::Files), QStringList({"Vendrel_000.tx_"}));
    }
}
