/*
 * Builds the main window and composes it from its parts, each working over a subset of the
 * controls from buildMainWindowControls. The constructor runs in a fixed order: the controls, then
 * FormCreate (texts and menu), makeParts, connectParts, and only then the stored settings and the
 * language scan. Every part shares the run controller's state and the one UiTexts object.
 * popUp1Tag_ is the state the window shares with both lists: it says which list the right-click
 * menu is attached to. Closing is refused while a run is going; the run's finished signal closes
 * the window afterwards.
 */
#include "TfrmMain.h"

#include "FileBrowser.h"
#include "LanguageMenu.h"
#include "PreviewLauncher.h"
#include "PreviewPane.h"
#include "RunController.h"
#include "SelectionPanel.h"
#include "about/TfrmAbout.h"
#include "localization/MessageTable.h"
#include "localization/UiTexts.h"
#include "options/TfrmOptions.h"
#include "platform/WindowRole.h"
#include "preview/TfrmPreview.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QTreeView>

namespace orlin {

// prompts_ exists before makeParts, because the run controller is handed its raw pointer there.
TfrmMain::TfrmMain(QWidget *parent) : QWidget(parent), prompts_(std::make_unique<UserPrompts>())
{
    setObjectName(QStringLiteral("TfrmMain"));
    announceAsWindow(this);
    // Sizeable, with the system menu and maximize button but no minimize button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    // The style hint lets Qt fall back to another sans-serif font when Tahoma is not installed.
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    setFont(font);
    resize(kDesignedClientWidth, kDesignedClientHeight);
    // The controls must exist before makeParts, which hands them out to the parts.
    c_ = buildMainWindowControls(this);
    // FormCreate makes texts_, which makeParts passes to the run controller, the selection panel
    // and both previews, so it must run first.
    FormCreate();
    makeParts();
    connectParts();
    setUpTexts();
    // Last of the creation, once every part is connected: the stored
    // settings, bounds, folders and name, then the languages on offer.
    Readini();
    SearchLanguages();
}

// The destructor deletes the parts in the reverse of their order of creation.
TfrmMain::~TfrmMain()
{
    // The parts go first, while the controls they serve still stand: no
    // control's last signals may reach a part whose other controls are gone.
    if (TfrmPreview *preview = launcher_->previewWindow())
        preview->setHost(nullptr);
    launcher_.reset();
    delete languageMenu_;  // it reads the catalog, which goes before the children
    delete selection_;
    delete browser_;
    delete filePreview_;
    delete selectionPreview_;
    // run_ is deleted last because the browser and the selection panel hold a reference to its
    // state (makeParts).
    delete run_;
}

void TfrmMain::FormCreate()
{
    mutex_ = std::make_unique<NamedMutex>(QStringLiteral("OrlinINDX"));
    texts_ = new UiTexts(this);  // English until the first SetLanguage
    texts_->setObjectName(QStringLiteral("uiTexts"));
    popUp1_ = new QMenu(this);
    popUp1_->setObjectName(QStringLiteral("PopUp1"));
    QAction *largePreview = popUp1_->addAction(englishText("msgLargePreView"));
    largePreview->setObjectName(QStringLiteral("popLargePreView"));
    connect(largePreview, &QAction::triggered, this, &TfrmMain::popLargePreViewClick);
    // The window can be enlarged but never made smaller than designed.
    setMinimumSize(kDesignedClientWidth, kDesignedClientHeight);
    setWindowTitle(englishText("msg_PrName"));
}

void TfrmMain::makeParts()
{
    run_ = new RunController({c_.EAlbName, c_.EAlbDir, c_.btnDir, c_.btnStart, c_.RzB3, c_.RzB4}, *texts_, this, this);
    run_->setPrompts(prompts_.get());
    // This is a reference into run_, so run_ must be made before the parts that take it.
    const RunState &runState = run_->state();
    browser_ = new FileBrowser({c_.FTree, c_.LV1, c_.E1, c_.CB1}, runState, this);
    selection_ = new SelectionPanel({c_.L3,
                                     c_.LV2,
                                     {c_.R1, c_.R2, c_.R3, c_.R4},
                                     c_.LBL_Rotate,
                                     c_.btnAdd,
                                     c_.btnAddAll,
                                     c_.btnRemove,
                                     c_.btnRemoveAll},
                                    runState, *texts_, this);
    filePreview_ = new PreviewPane({c_.ImPreView1, c_.ChB1, c_.RzP2, c_.RzB1}, *texts_, this);
    selectionPreview_ = new PreviewPane({c_.ImPreview2, c_.ChB2, c_.RzP22, c_.RzB11}, *texts_, this);
    // The launcher gets three callbacks: the default geometry, the stored bounds read from
    // previewBounds_, and a setter that writes new bounds back into previewBounds_. Together they
    // let the preview's place survive between showings.
    launcher_ = std::make_unique<PreviewLauncher>(
        *browser_, *selection_, *texts_,
        PreviewLauncher::WindowGeometry{
            [this] { return defaultPreviewGeometry(); },
            [this] {
                return StoredWindowBounds{previewBounds_.L, previewBounds_.T, previewBounds_.W, previewBounds_.H};
            },
            [this](const QRect &r) { previewBounds_ = {r.left(), r.top(), r.width(), r.height()}; }});
    languageMenu_ = new LanguageMenu({c_.mnuLanguage, c_.tbTranslate, c_.tbTranslate2}, catalog_, this);
}

void TfrmMain::connectParts()
{
    // The file list, the selection list and the run all write into the one hint pane RzP6, so the
    // most recent message replaces the previous one.
    const auto showHint = [this](const QString &hint) { c_.RzP6->setText(hint); };

    // The file list feeds the preview under it and the list buttons.
    connect(browser_, &FileBrowser::listChanged, this, &TfrmMain::CheckList);
    connect(browser_, &FileBrowser::fileSelected, this, [this](const QString &path, int row, int count) {
        filePreview_->setPosition(row, count);
        // Files from the file list are always previewed at rotation 0. The row and count are
        // passed first, so the position text is set before the image is offered.
        filePreview_->offer(path, 0);
    });
    connect(browser_, &FileBrowser::fileDeselected, filePreview_, &PreviewPane::clear);
    connect(browser_, &FileBrowser::positionCleared, filePreview_, &PreviewPane::clearPosition);
    connect(browser_, &FileBrowser::fileActivated, this, &TfrmMain::btnAddClick);
    connect(browser_, &FileBrowser::hintChanged, this, showHint);
    // The file list only ever attaches the menu; it is taken off again when the selection list
    // attaches it or refuses it.
    connect(browser_, &FileBrowser::popUpOffered, this, [this] { attachPopUp(1); });
    filePreview_->setSourceProvider([this]() -> std::optional<PreviewPane::Source> {
        const int index = browser_->LV1Index();
        if (index < 0)
            return std::nullopt;
        return PreviewPane::Source{browser_->pathAt(index), 0};  // empty when the row has gone
    });

    // The selection list feeds the preview under it.
    connect(selection_, &SelectionPanel::addRequested, this, [this](bool all) {
        if (all)
            btnAddAllClick();
        else
            btnAddClick();
    });
    connect(selection_, &SelectionPanel::listChanged, this, &TfrmMain::CheckList);
    connect(selection_, &SelectionPanel::previewWanted, selectionPreview_, &PreviewPane::offer);
    connect(selection_, &SelectionPanel::previewCleared, selectionPreview_, &PreviewPane::clear);
    connect(selection_, &SelectionPanel::positionChanged, selectionPreview_, &PreviewPane::setPosition);
    connect(selection_, &SelectionPanel::positionCleared, selectionPreview_, &PreviewPane::clearPosition);
    connect(selection_, &SelectionPanel::hintChanged, this, showHint);
    connect(selection_, &SelectionPanel::popUpOffered, this, [this] { attachPopUp(2); });
    connect(selection_, &SelectionPanel::popUpWithdrawn, this, [this] { detachPopUp(2); });
    // The tag is passed as the current tag, so detachPopUp always matches and leaves the menu
    // attached to neither list.
    connect(selection_, &SelectionPanel::popUpRefused, this, [this] { detachPopUp(popUp1Tag_); });
    selectionPreview_->setSourceProvider([this]() -> std::optional<PreviewPane::Source> {
        const std::optional<SelectionPanel::Current> current = selection_->current();
        if (!current)
            return std::nullopt;
        return PreviewPane::Source{current->path, current->rotation};
    });

    // The lists' menu opens over the list it is attached to.
    connect(browser_, &FileBrowser::menuRequested, this, [this](const QPoint &at) {
        // A list that asks for the menu gets it only while the menu is attached to that list;
        // otherwise the right-click does nothing.
        if (popUp1Tag_ == 1)
            popUp1_->popup(at);
    });
    connect(selection_, &SelectionPanel::menuRequested, this, [this](const QPoint &at) {
        if (popUp1Tag_ == 2)
            popUp1_->popup(at);
    });

    // The run.
    connect(run_, &RunController::statusText, this, showHint);
    connect(run_, &RunController::imageStarted, this, &TfrmMain::runImageStarted);
    connect(run_, &RunController::finished, this, [this](bool closeWindow) {
        // After a run, both lists' buttons and position texts are refreshed before any close.
        CheckList();
        if (closeWindow)
            close();
    });
    // applyRunState disables the Options button while a run is going.
    connect(&run_->state(), &RunState::changed, this, &TfrmMain::applyRunState);

    // The window's own controls.
    connect(c_.btnStart, &QPushButton::clicked, this, &TfrmMain::btnStartClick);
    connect(c_.btnCancel, &QPushButton::clicked, this, &TfrmMain::btnCancelClick);
    connect(c_.btnAdv, &QPushButton::clicked, this, &TfrmMain::btnAdvClick);
    connect(c_.mnuExit, &QAction::triggered, this, &TfrmMain::mnuExitClick);
    connect(c_.mnuAbout, &QAction::triggered, this, &TfrmMain::mnuAboutClick);
    connect(languageMenu_, &LanguageMenu::opening, this, &TfrmMain::mnuLanguagePopup);
    connect(languageMenu_, &LanguageMenu::languageClicked, this, &TfrmMain::EnglishClick);
    connect(languageMenu_, &LanguageMenu::translateClicked, this, &TfrmMain::tbTranslateClick);
    // Esc anywhere in the window: seen before any control gets it.
    qApp->installEventFilter(this);
}

void TfrmMain::FormShow()
{
    // Every other window exists by now and follows the texts.
    SetSysLanguage();
    // SetSysLanguage first picks CurLangId; only then does SetLanguage write the texts in that
    // language.
    SetLanguage();
    for (QToolButton *r : {c_.R1, c_.R2, c_.R3, c_.R4})
        r->setVisible(true);
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // showEvent also runs each time a hidden window is shown again; the flag limits FormShow to
    // the first showing.
    if (!shownOnce_) {
        shownOnce_ = true;
        FormShow();
    }
}

const std::vector<SelectionEntry> &TfrmMain::selection() const { return selection_->entries(); }

void TfrmMain::setSelection(std::vector<SelectionEntry> entries) { selection_->setEntries(std::move(entries)); }

void TfrmMain::setPrompts(std::unique_ptr<UserPrompts> prompts)
{
    // The run controller keeps only a raw pointer, so it is handed the new object each time
    // prompts_ changes.
    prompts_ = std::move(prompts);
    run_->setPrompts(prompts_.get());
}

const QString &TfrmMain::sheetFolder() const { return run_->sheetFolder(); }

bool TfrmMain::isRunning() const { return run_->isRunning(); }

void TfrmMain::applyRunState() { c_.btnAdv->setEnabled(!run_->isRunning()); }

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    auto *widget = qobject_cast<QWidget *>(watched);
    // Because the filter is installed on the whole application, key presses in other windows are
    // ignored here. So is Esc while any modal dialog is open: the dialog handles its own Esc.
    const bool inThisWindow = widget && widget->window() == this && !QApplication::activeModalWidget();
    if (inThisWindow && key->key() == Qt::Key_Escape) {
        // Esc clicks Exit: it stops a run, or closes the window. No control
        // gets the key.
        c_.btnCancel->click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmMain::btnStartClick()
{
    // Files still being added belong to the sheet the user asked for.
    selection_->finishAdding();
    // finishAdding blocks until every pending adding has read its headers and filled the list, so
    // the run gets the complete list.
    run_->btnStartClick(settings_, selection_->entries());
}

void TfrmMain::btnCancelClick()
{
    // When cancel returns false, the window is closed instead; that makes Esc either stop a run or
    // close the window.
    if (!run_->cancel())
        close();
}

void TfrmMain::btnAdvClick()
{
    // The dialog edits a copy and writes it back only on OK.
    if (options_)
        options_->edit(settings_);
}

void TfrmMain::mnuExitClick() { close(); }

void TfrmMain::mnuAboutClick()
{
    if (about_)
        about_->exec();
}

void TfrmMain::setAboutBox(TfrmAbout *about)
{
    about_ = about;
    if (about) {
        about->applyTexts(*texts_);
        // The about box is the connection's context object, so the connection ends when the about
        // box is destroyed. Its texts are applied now and again on every language change.
        connect(texts_, &UiTexts::changed, about, [this, about] { about->applyTexts(*texts_); });
    }
}

void TfrmMain::btnAddClick()
{
    // single is true only when exactly one file is selected; the selection panel then selects that
    // entry once the adding ends.
    selection_->addCandidates(browser_->selectedPaths(), browser_->selectedCount() == 1);
}

void TfrmMain::btnAddAllClick()
{
    const QStringList all = browser_->allPaths();
    // Likewise, single is true only for a file list of one file.
    selection_->addCandidates(all, all.size() == 1);
}

void TfrmMain::setPreviewWindow(TfrmPreview *preview)
{
    launcher_->setPreviewWindow(preview);
    if (preview) {
        preview->applyTexts(*texts_);
        connect(texts_, &UiTexts::changed, preview, [this, preview] { preview->applyTexts(*texts_); });
    }
}

void TfrmMain::popLargePreViewClick() { launcher_->popLargePreViewClick(popUp1Tag_); }

// Worked example: with the window at 0,0 and 800x600, the splitter at 0,10, its first pane 300
// wide, LV1 200 wide and at y 20: left = 0+0+300+50 = 350, top = 0+10+20+100 = 130, width =
// 800-350-100 = 350, height = 600-130-100 = 370.
QRect TfrmMain::defaultPreviewGeometry() const
{
    // Beside the file list, its right and bottom edges 100 pixels inside
    // the main window's.
    const int left = x() + c_.RzSplitter1->x() + c_.RzSplitter1->sizes().value(0) + c_.LV1->width() / 4;
    const int top = y() + c_.RzSplitter1->y() + c_.LV1->y() + 100;
    return QRect(left, top, x() + width() - left - 100, y() + height() - top - 100);
}

void TfrmMain::CheckList()
{
    // The selection panel gets the file list's row count first; the file list then refreshes its
    // own state.
    selection_->CheckList(browser_->count());
    browser_->CheckList();
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    if (run_->isRunning()) {
        // Closing during a run stops it first; the window closes when the
        // run has unwound.
        run_->closeAfterRun();
        event->ignore();
        return;
    }
    // Settings are stored only when the close actually goes ahead, never on a close that was
    // ignored.
    Writeini();
    QWidget::closeEvent(event);
    // closed is emitted only after an accepted close.
    emit closed();
}

QWidget *TfrmMain::popUpAttachedTo() const
{
    // Any tag other than 1 or 2 yields null, meaning the menu is attached to neither list.
    switch (popUp1Tag_) {
    case 1: return c_.LV1;
    case 2: return c_.LV2;
    default: return nullptr;
    }
}

// Attaching moves the single menu to the given list, replacing any earlier attachment.
void TfrmMain::attachPopUp(int tag) { popUp1Tag_ = tag; }

void TfrmMain::detachPopUp(int tag)
{
    // A late withdrawal from one list therefore cannot detach the menu from the other list.
    if (popUp1Tag_ == tag)
        popUp1Tag_ = 0;
}

}  // namespace orlin
