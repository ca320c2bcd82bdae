#include "TfrmMain.h"

#include "AnchorLayout.h"
#include "generation/SheetFolder.h"
#include "localization/MessageTable.h"
#include "options/TfrmOptions.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace orlin {

namespace {

// The name of the contact sheet becomes a folder name: the separators of
// either platform are refused as they are typed (pasted text is kept).
bool isSeparatorKey(const QKeyEvent *key)
{
    return key->text() == QLatin1String("/") || key->text() == QLatin1String("\\");
}

}  // namespace

TfrmMain::TfrmMain(QWidget *parent) : QWidget(parent), prompts_(std::make_unique<UserPrompts>())
{
    setObjectName(QStringLiteral("TfrmMain"));
    // Sizeable, with the system menu and maximize button but no minimize button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    setFont(font);
    resize(kDesignedClientWidth, kDesignedClientHeight);
    c_ = buildMainWindowControls(this);
    FormCreate();
    wireControls();
    // Last of the creation, once every concern is wired: the stored
    // settings, bounds, folders and name.
    Readini();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::FormCreate()
{
    mutex_ = std::make_unique<NamedMutex>(QStringLiteral("OrlinINDX"));
    LV2Index = -1;
    // The message strings hold English until the first SetLanguage.
    msgRotation = englishText("msgRotation");
    msgFileOf = englishText("msgFileOf");
    msgAlbumExist = englishText("msgAlbumExist");
    msgCouldNotWrite = englishText("msgCouldNotWrite");
    msgESC = englishText("msgESC");
    msgAlbumCreated = englishText("msgAlbumCreated");
    msgSelectDir = englishText("msgSelectDir");
    PopUp1 = new QMenu(this);
    PopUp1->setObjectName(QStringLiteral("PopUp1"));
    // The window can be enlarged but never made smaller than designed.
    setMinimumSize(kDesignedClientWidth, kDesignedClientHeight);
    setWindowTitle(englishText("msg_PrName"));
}

void TfrmMain::FormShow()
{
    SetLanguage();
    CancelRequested = false;
    for (QToolButton *r : {c_.R1, c_.R2, c_.R3, c_.R4})
        r->setVisible(true);
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        FormShow();
    }
}

void TfrmMain::wireControls()
{
    connect(c_.btnStart, &QPushButton::clicked, this, &TfrmMain::btnStartClick);
    connect(c_.btnCancel, &QPushButton::clicked, this, &TfrmMain::btnCancelClick);
    connect(c_.btnDir, &QToolButton::clicked, this, &TfrmMain::btnDirClick);
    connect(c_.btnAdv, &QPushButton::clicked, this, &TfrmMain::btnAdvClick);
    connect(c_.mnuExit, &QAction::triggered, this, &TfrmMain::mnuExitClick);
    c_.EAlbName->installEventFilter(this);
    // Esc anywhere in the window: seen before any control gets it.
    qApp->installEventFilter(this);
    wireBrowse();
    wireSelection();
    wireLanguage();
}

void TfrmMain::setSelection(std::vector<SelectionEntry> entries)
{
    c_.LV2->clearSelection();
    selection_ = std::move(entries);
    c_.LV2->clear();
    for (const SelectionEntry &e : selection_)
        c_.LV2->addItem(e.path);
    LV2Index = -1;
    CheckList();
}

void TfrmMain::setPrompts(std::unique_ptr<UserPrompts> prompts) { prompts_ = std::move(prompts); }

bool TfrmMain::isRunning() const
{
    // The visible overall progress bar marks a run, as the Exit button reads it.
    return !c_.RzB3->isHidden();
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    auto *widget = qobject_cast<QWidget *>(watched);
    const bool inThisWindow = widget && widget->window() == this && !QApplication::activeModalWidget();
    if (inThisWindow && key->key() == Qt::Key_Escape) {
        // Esc clicks Exit: it stops a run, or closes the window. No control
        // gets the key.
        c_.btnCancel->click();
        return true;
    }
    if (watched == c_.EAlbName && isSeparatorKey(key))
        return true;
    return QWidget::eventFilter(watched, event);
}

void TfrmMain::btnCancelClick()
{
    if (isRunning())
        CancelRequested = true;
    else
        close();
}

void TfrmMain::btnAdvClick()
{
    // The dialog edits a copy and writes it back only on OK.
    if (options_)
        options_->edit(settings_);
}

void TfrmMain::mnuExitClick() { close(); }

void TfrmMain::btnDirClick()
{
    const QString chosen = prompts_->chooseFolder(this, msgSelectDir, c_.EAlbDir->text());
    if (!chosen.isEmpty())
        c_.EAlbDir->setText(QDir::toNativeSeparators(chosen));
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    if (isRunning()) {
        // Closing during a run stops it first; the window closes when the
        // run has unwound (see btnStartClick).
        CancelRequested = true;
        closeAfterRun_ = true;
        event->ignore();
        return;
    }
    Writeini();
    QWidget::closeEvent(event);
    emit closed();
}

QString TfrmMain::positionText(int index, int count) const
{
    return msgFileOf + QStringLiteral(": ") + QString::number(index + 1) + QLatin1Char('/') + QString::number(count);
}

void TfrmMain::attachPopUp(QWidget *list, int tag)
{
    popUpOwner_ = list;
    PopUp1Tag = tag;
}

void TfrmMain::detachPopUp()
{
    popUpOwner_ = nullptr;
    PopUp1Tag = 0;
}

}  // namespace orlin
