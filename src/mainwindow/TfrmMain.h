#pragma once

// The main window: owns the settings, the selection list and the controls
// of the whole workflow, and runs a contact sheet from the Start button.
// Controls are built and placed by buildMainWindowControls(). The handlers
// are split by concern over several files:
//   TfrmMain.cpp           creation, showing, keys, closing, folder button
//   TfrmMainRun.cpp        the generation run
//   TfrmMainBrowse.cpp     folder tree, file list, filters, find, previews
//   TfrmMainSelection.cpp  the selection list, its buttons and rotations
//   TfrmMainLanguage.cpp   texts from the built-in table or a language file
//   TfrmMainSettings.cpp   loading and storing the settings between runs

#include "MainWindowControls.h"
#include "UserPrompts.h"
#include "generation/SelectionEntry.h"
#include "platform/NamedMutex.h"
#include "settings/SheetSettings.h"

#include <QStringList>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

class QLabel;
class QMenu;
class QToolButton;

namespace orlin {

// Private state of each concern, defined in its own file.
class TfrmOptions;
struct BrowseState;
struct SelectionState;
struct LanguageState;
struct BrowseStateDeleter {
    void operator()(BrowseState *) const;
};
struct SelectionStateDeleter {
    void operator()(SelectionState *) const;
};
struct LanguageStateDeleter {
    void operator()(LanguageState *) const;
};

class TfrmMain : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    const MainWindowControls &controls() const { return c_; }

    // The one settings record of the program.
    SheetSettings &settings() { return settings_; }
    const SheetSettings &settings() const { return settings_; }

    // The selection list, in list order. setSelection replaces it whole,
    // with nothing selected.
    const std::vector<SelectionEntry> &selection() const { return selection_; }
    void setSelection(std::vector<SelectionEntry> entries);

    // The options dialog the Options button opens (made once at start).
    void setOptionsDialog(TfrmOptions *dialog) { options_ = dialog; }

    // Replaces the questions, messages and system dialogs (tests answer them).
    void setPrompts(std::unique_ptr<UserPrompts> prompts);

    // The folder of the contact sheet of the last run, with a trailing separator.
    const QString &sheetFolder() const { return SheetFolder; }
    bool isRunning() const;

    // --- Settings between runs (TfrmMainSettings.cpp) ---
    // Loads the settings, window bounds, folders and name from the user's
    // store; any failed read gives the defaults of a first start.
    void Readini();
    // Stores them; a failure beeps and changes nothing else.
    void Writeini();
    // Preview window bounds, kept from its closing to its next showing.
    int L2 = 0, T2 = 0, W2 = 0, H2 = 0;

    // Handlers named as the controls they serve.
    void btnStartClick();
    void btnCancelClick();
    void btnDirClick();
    void btnAdvClick();
    void mnuExitClick();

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
    std::vector<LanguageItem> languageItems;

    int CurLangId = 9;    // primary language id of the interface language; 9 = English
    int SysLangId = 9;    // the system's, as seen at start
    QStringList TxtFile;  // lines of the language file last loaded, comments and empty lines removed

    // Message strings other handlers build texts from; SetLanguage writes them.
    QString msgRotation, msgFileOf, msgAlbumExist, msgCouldNotWrite, msgESC, msgAlbumCreated, msgSelectDir;

    // --- Source browsing (TfrmMainBrowse.cpp) ---
    std::array<QString, 7> TypeMasks;  // masks of the type filter's items
    int LV1Index = -1;                 // file selected last in the file list, -1 for none

    void CB1Change(int index);
    void FTreeChange(const QString &folder);
    void LV1Populated();
    void LV1SelectItem(int row, bool selected);
    void E1Change(const QString &text);
    void ChB1Click();
    void ImPreview1IOProgress(int percent);
    // Shows one file in a small preview pane (ImPreView1 or ImPreview2),
    // fitted to the pane and turned counter-clockwise by rotation degrees;
    // an empty or missing path empties the pane. Loads off the interface
    // thread and reports progress to the pane's progress handler.
    void ShowPreview(QLabel *pane, const QString &path, int rotation);

    // The folder the file list shows; selecting one selects it in the tree.
    QString sourceFolder() const;
    void setSourceFolder(const QString &folder);
    // The file list's items in list order.
    int lv1Count() const;
    QString lv1Text(int row) const;  // the name as shown
    QString lv1Path(int row) const;  // full path; empty for an item without one
    bool lv1IsSelected(int row) const;
    int lv1SelectedCount() const;

    // --- Selection list (TfrmMainSelection.cpp) ---
    int LV2Index = -1;  // entry selected last, -1 for none

    void btnAddClick();
    void btnAddAllClick();
    void JamDropFiles1Drop(const QStringList &names);
    // The one adding routine behind Add, Add all and drops.
    void addCandidates(const QStringList &candidates, bool single);
    void btnRemoveClick();
    void btnRemoveAllClick();
    void R1Click(QToolButton *button);
    void LV2SelectItem(int row, bool selected);
    void CheckList();
    void ChB2Click();
    void ImPreview2IOProgress(int percent);

    // The lists' right-click menu, attached to at most one list; its tag
    // says which (1 = file list, 2 = selection list, 0 = neither).
    QMenu *PopUp1 = nullptr;
    int PopUp1Tag = 0;
    QWidget *popUpAttachedTo() const { return popUpOwner_; }
    void attachPopUp(QWidget *list, int tag);
    void detachPopUp();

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
    void wireControls();
    void wireBrowse();     // TfrmMainBrowse.cpp
    void wireSelection();  // TfrmMainSelection.cpp
    void wireLanguage();   // TfrmMainLanguage.cpp
    void applyDefaultBounds();
    QString positionText(int index, int count) const;  // "File: 3/12"
    void lockForRun();
    void unlockAfterRun();

    MainWindowControls c_;
    SheetSettings settings_;
    std::vector<SelectionEntry> selection_;
    std::unique_ptr<UserPrompts> prompts_;
    std::unique_ptr<NamedMutex> mutex_;
    TfrmOptions *options_ = nullptr;

    // Run state.
    QString SheetFolder;
    bool CancelRequested = false;
    bool closeAfterRun_ = false;
    bool shownOnce_ = false;
    struct SavedEnabled {
        QWidget *widget;
        bool enabled;
    };
    std::vector<SavedEnabled> savedStates_;
    QWidget *popUpOwner_ = nullptr;

    // Each concern keeps its own state here (models, loaders, filters).
    std::unique_ptr<BrowseState, BrowseStateDeleter> browse_;
    std::unique_ptr<SelectionState, SelectionStateDeleter> selectionState_;
    std::unique_ptr<LanguageState, LanguageStateDeleter> language_;
};

}  // namespace orlin
