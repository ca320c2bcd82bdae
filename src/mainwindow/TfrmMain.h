#pragma once

// The main window. It builds the controls (buildMainWindowControls), hands
// them to the parts that own their behaviour and connects the parts; it
// holds no rules of its own beyond composing them:
//   FileBrowser      folder tree, file list, type filter, find by name
//   SelectionPanel   the selection list, its rotation and list buttons
//   PreviewPane      a small preview with its check box and status panes (two)
//   RunController    the sheet's name and folder, Start, the run and its state
//   PreviewLauncher  opens the enlarged preview window and serves its list button
//   LanguageMenu     the Language submenu, mirroring the LanguageCatalog
// The window's own files:
//   TfrmMain.cpp           creation, composition, keys, closing
//   TfrmMainLanguage.cpp   texts from the built-in table or a language file;
//                          the languages offered, chosen and kept
//   TfrmMainSettings.cpp   loading and storing the settings between runs

#include "MainWindowControls.h"
#include "UserPrompts.h"
#include "generation/SelectionEntry.h"
#include "localization/LanguageCatalog.h"
#include "localization/LanguageFolders.h"
#include "platform/NamedMutex.h"
#include "settings/SheetSettings.h"

#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class QMenu;

namespace orlin {

class FileBrowser;
class LanguageMenu;
class PreviewLauncher;
class PreviewPane;
class RunController;
class SelectionPanel;
class TfrmAbout;
class TfrmOptions;
class TfrmPreview;
class TfrmTranslate;
class UiTexts;

class TfrmMain : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    // The parts, for the other windows and for tests.
    FileBrowser &fileBrowser() const { return *browser_; }
    SelectionPanel &selectionPanel() const { return *selection_; }
    PreviewPane &filePreview() const { return *filePreview_; }            // under the file list
    PreviewPane &selectionPreview() const { return *selectionPreview_; }  // under the selection list
    RunController &runController() const { return *run_; }
    // The current text of every key, for the other windows.
    UiTexts &texts() const { return *texts_; }

    // The one settings record of the program.
    SheetSettings &settings() { return settings_; }
    const SheetSettings &settings() const { return settings_; }

    // The selection list, in list order. setSelection replaces it whole,
    // with nothing selected.
    const std::vector<SelectionEntry> &selection() const;
    void setSelection(std::vector<SelectionEntry> entries);

    // The options dialog the Options button opens (made once at start).
    void setOptionsDialog(TfrmOptions *dialog) { options_ = dialog; }
    // The about box the Help menu opens; its caption follows the language.
    void setAboutBox(TfrmAbout *about);
    // The dialog the Language menu's "Translate to your language..." opens.
    void setTranslateDialog(TfrmTranslate *dialog) { translate_ = dialog; }
    // The enlarged preview window the lists' menu opens (made once at start).
    void setPreviewWindow(TfrmPreview *preview);
    // Opens the preview window on the first selected item of the list the
    // lists' menu is attached to.
    void popLargePreViewClick();
    PreviewLauncher &previewLauncher() const { return *launcher_; }

    // Replaces the questions, messages and system dialogs (tests answer them).
    void setPrompts(std::unique_ptr<UserPrompts> prompts);

    // The folder of the contact sheet of the last run, with a trailing separator.
    const QString &sheetFolder() const;
    bool isRunning() const;

    // --- Settings between runs (TfrmMainSettings.cpp) ---
    // Loads the settings, window bounds, folders and name from the user's
    // store; any failed read gives the defaults of a first start.
    void Readini();
    // Stores them; a failure beeps and changes nothing else.
    void Writeini();
    // The preview window's bounds, kept from its closing to its next showing.
    struct Bounds {
        int L = 0, T = 0, W = 0, H = 0;
        bool operator==(const Bounds &) const = default;
    };
    const Bounds &previewBounds() const { return previewBounds_; }
    void setPreviewBounds(const Bounds &bounds) { previewBounds_ = bounds; }

    // Handlers of the window's own controls, and those that join two parts.
    void btnStartClick();
    void btnCancelClick();
    void btnAdvClick();
    void mnuExitClick();
    void mnuAboutClick();   // the about box, modally
    void btnAddClick();     // the selected files of the file list onto the selection list
    void btnAddAllClick();  // every file of the file list
    // Refreshes the list buttons and the position texts after a change of either list.
    void CheckList();

    // --- Texts (TfrmMainLanguage.cpp) ---
    // Writes every text of the windows: the English pass, then the language
    // file of CurLangId when a language item carries one.
    void SetLanguage();
    // The value of key in the loaded language text; the key itself when no
    // line has it or its value is empty.
    QString Translate(const QString &key) const;

    // The languages of the Language submenu and the files found for them.
    LanguageCatalog &languageCatalog() { return catalog_; }
    const std::vector<LanguageItem> &languageItems() const { return catalog_.items(); }
    // Primary language id of the interface language (9 = English, until
    // the window is first shown), and the user's locale's as seen when the
    // window was made (tests set another).
    int CurLangId() const { return curLangId_; }
    void setCurLangId(int id) { curLangId_ = id; }
    int SysLangId() const { return sysLangId_; }
    void setSysLangId(int id) { sysLangId_ = id; }

    // Where language files and the translation template are looked for;
    // the running program's folders unless set (tests use their own).
    const LanguageFolders &languageFolders() const { return languageFolders_; }
    void setLanguageFolders(LanguageFolders folders) { languageFolders_ = std::move(folders); }
    // Offers the language of every language file in the language folders
    // (LanguageCatalog::searchFolders). Once, last of the window's creation.
    void SearchLanguages();
    // CurLangId from the stores (preferredLanguageId): the user's choice,
    // else the machine's preset, else English.
    void SetSysLanguage();
    // A language item was clicked: keeps its tag as the user's choice and
    // applies it at once; nothing happens when it cannot be kept.
    void EnglishClick(int tag);
    // The Language submenu is opening: check marks and the translate item
    // (LanguageCatalog::updateCheckMarks).
    void mnuLanguagePopup();
    // Makes the translator's file for the system's language
    // (exportTranslationTemplate) and shows where it is; nothing when no
    // language item stands for the system's language.
    void tbTranslateClick();
    LanguageMenu &languageMenu() const { return *languageMenu_; }

    // The lists' right-click menu, attached to at most one list; its tag
    // says which (1 = file list, 2 = selection list, 0 = neither).
    QMenu *PopUp1() const { return popUp1_; }
    int PopUp1Tag() const { return popUp1Tag_; }
    QWidget *popUpAttachedTo() const;
    void attachPopUp(int tag);
    void detachPopUp(int tag);  // only when attached to that list

signals:
    // The window has closed (the program ends).
    void closed();
    // A run is about to make image index (0-based); emitted after the
    // progress bar moved and before pending events are processed.
    void runImageStarted(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void makeParts();
    void connectParts();
    void setUpTexts();  // TfrmMainLanguage.cpp
    void applyTexts();  // TfrmMainLanguage.cpp
    QRect defaultBounds() const;  // TfrmMainSettings.cpp
    void applyBounds(const QRect &bounds);
    void applyRunState();
    QRect defaultPreviewGeometry() const;

    MainWindowControls c_;
    SheetSettings settings_;
    std::unique_ptr<UserPrompts> prompts_;
    std::unique_ptr<NamedMutex> mutex_;
    TfrmOptions *options_ = nullptr;
    TfrmAbout *about_ = nullptr;
    TfrmTranslate *translate_ = nullptr;
    UiTexts *texts_ = nullptr;

    // The parts; children of the window.
    FileBrowser *browser_ = nullptr;
    SelectionPanel *selection_ = nullptr;
    PreviewPane *filePreview_ = nullptr;
    PreviewPane *selectionPreview_ = nullptr;
    RunController *run_ = nullptr;
    std::unique_ptr<PreviewLauncher> launcher_;
    LanguageMenu *languageMenu_ = nullptr;

    Bounds previewBounds_;
    LanguageCatalog catalog_;
    LanguageFolders languageFolders_ = LanguageFolders::standard();
    int curLangId_ = 9;
    int sysLangId_ = 9;
    QStringList txtFile_;  // lines of the language file last loaded, comments and empty lines removed
    QMenu *popUp1_ = nullptr;
    int popUp1Tag_ = 0;
    bool shownOnce_ = false;
};

}  // namespace orlin
