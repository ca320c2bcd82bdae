#pragma once

// The main window. It builds the controls (buildMainWindowControls), hands
// them to the parts that own their behaviour and connects the parts; it
// holds no rules of its own beyond composing them:
//   FileBrowser      folder tree, file list, type filter, find by name
//   SelectionPanel   the selection list, its rotation and list buttons
//   PreviewPane      a small preview with its check box and status panes (two)
//   RunController    the sheet's name and folder, Start, the run and its state
//   PreviewLauncher  opens the enlarged preview window and serves its list button
// The window's own files:
//   TfrmMain.cpp           creation, composition, keys, closing
//   TfrmMainLanguage.cpp   texts from the built-in table or a language file
//   TfrmMainSettings.cpp   loading and storing the settings between runs

#include "MainWindowControls.h"
#include "UserPrompts.h"
#include "generation/SelectionEntry.h"
#include "platform/NamedMutex.h"
#include "settings/SheetSettings.h"

#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class QMenu;

namespace orlin {

class FileBrowser;
class PreviewLauncher;
class PreviewPane;
class RunController;
class SelectionPanel;
class TfrmOptions;
class TfrmPreview;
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

    // One item of the Language submenu: the language it stands for (tag =
    // primary language id) and the file found for it (empty until found).
    struct LanguageItem {
        QString name;
        QString caption;
        int tag = 0;
        bool visible = true;
        QString filePath;
    };
    const std::vector<LanguageItem> &languageItems() const { return languageItems_; }
    void setLanguageItems(std::vector<LanguageItem> items) { languageItems_ = std::move(items); }
    // Primary language id of the interface language (9 = English), and the
    // system's as seen at start.
    int CurLangId() const { return curLangId_; }
    void setCurLangId(int id) { curLangId_ = id; }
    int SysLangId() const { return sysLangId_; }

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
    void applyDefaultBounds();
    void applyRunState();
    QRect defaultPreviewGeometry() const;

    MainWindowControls c_;
    SheetSettings settings_;
    std::unique_ptr<UserPrompts> prompts_;
    std::unique_ptr<NamedMutex> mutex_;
    TfrmOptions *options_ = nullptr;
    UiTexts *texts_ = nullptr;

    // The parts; children of the window.
    FileBrowser *browser_ = nullptr;
    SelectionPanel *selection_ = nullptr;
    PreviewPane *filePreview_ = nullptr;
    PreviewPane *selectionPreview_ = nullptr;
    RunController *run_ = nullptr;
    std::unique_ptr<PreviewLauncher> launcher_;

    Bounds previewBounds_;
    std::vector<LanguageItem> languageItems_;
    int curLangId_ = 9;
    int sysLangId_ = 9;
    QStringList txtFile_;  // lines of the language file last loaded, comments and empty lines removed
    QMenu *popUp1_ = nullptr;
    int popUp1Tag_ = 0;
    bool shownOnce_ = false;
};

}  // namespace orlin
