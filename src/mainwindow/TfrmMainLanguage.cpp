// The texts of the windows: the built-in English table, or a language file.
//
// SetLanguage always writes the English texts first, so a language that
// lacks a key, or a return to English, never leaves a text of an earlier
// language behind. The main window's own controls are written here; the
// other windows read theirs from the window's UiTexts (uiTexts(window)) and
// refresh when it signals changed().

#include "TfrmMain.h"

#include "localization/LanguageFile.h"
#include "localization/UiTexts.h"
#include "platform/Locale.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHash>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTextDocument>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>

namespace orlin {

namespace {

// Shows the tool tips of some widgets as plain text: hints come from
// language files, and a value such as "<b>x</b>" must read literally rather
// than be taken for markup. Over an item view the view's own hint is shown
// wherever the item under the mouse has no tool tip of its own.
class PlainToolTips : public QObject {
public:
    using QObject::QObject;

    // Tool-tip requests that reach shownOver show owner's tool tip.
    void add(QWidget *shownOver, QWidget *owner)
    {
        owners_.insert(shownOver, owner);
        shownOver->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip)
            return false;
        QWidget *owner = owners_.value(watched);
        if (!owner)
            return false;
        const auto *help = static_cast<QHelpEvent *>(event);
        if (const auto *view = qobject_cast<QAbstractItemView *>(owner)) {
            const QModelIndex index = view->indexAt(help->pos());
            if (index.isValid() && !index.data(Qt::ToolTipRole).toString().isEmpty())
                return false;
        }
        const QString tip = owner->toolTip();
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(tip, Qt::WhiteSpaceNoWrap),
                               static_cast<QWidget *>(watched));
        }
        return true;
    }

private:
    QHash<QObject *, QWidget *> owners_;
};

// A hint is read as a tool tip and by assistive tools.
void setHint(QToolButton *button, const QString &hint)
{
    button->setToolTip(hint);
    button->setAccessibleName(hint);
}

// Writes the current texts into the main window's own targets. The copies
// (Exit item, ChB2, About item) follow their sources.
void applyToMainWindow(TfrmMain &window, const UiTexts &texts)
{
    const MainWindowControls &c = window.controls();
    window.setWindowTitle(texts.text("msg_PrName"));
    c.L3->setText(texts.text("msg_Files_for_Indexing"));
    c.LAlb->setText(texts.text("msg_Index_name"));
    c.LDir->setText(texts.text("msg_Index_folder"));
    c.btnAdv->setText(texts.text("msg_Options"));
    c.mnuFile->setTitle(texts.text("mnuFile"));
    c.mnuHelp->setTitle(texts.text("mnuHelp"));
    c.mnuLanguage->setTitle(texts.text("msgSelectLanguage"));
    setHint(c.R1, texts.text("btnOriginalOrientation"));
    setHint(c.R2, texts.text("btnRotate270"));
    setHint(c.R3, texts.text("btnRotate180"));
    setHint(c.R4, texts.text("btnRotate90"));
    c.btnStart->setText(texts.text("btnStart"));
    c.btnCancel->setText(texts.text("btnExit"));
    c.mnuExit->setText(c.btnCancel->text());
    c.btnAdd->setText(texts.text("btnAdd"));
    c.btnAddAll->setText(texts.text("btnAddAll"));
    c.btnRemove->setText(texts.text("btnRemove"));
    c.btnRemoveAll->setText(texts.text("btnRemoveAll"));
    c.ChB1->setText(texts.text("strPreview"));
    c.ChB2->setText(c.ChB1->text());

    // Renaming items keeps the selected one; the file list's mask is set
    // again for it (a re-selection of the same item would not do so).
    const int typeIndex = c.CB1->currentIndex();
    c.CB1->setItemText(0, texts.text("strAllGraphics"));
    c.CB1->setItemText(6, texts.text("strAllFiles"));
    c.CB1->setCurrentIndex(typeIndex);
    window.CB1Change(typeIndex);

    c.mnuAbout->setText(texts.text("msgAbout") + QStringLiteral("..."));
    c.LV1->setToolTip(texts.text("hintRightClick"));
    if (window.PopUp1) {
        const auto actions = window.PopUp1->actions();
        for (QAction *action : actions) {
            if (action->objectName() == QLatin1String("popLargePreView"))
                action->setText(texts.text("msgLargePreView"));
        }
    }

    window.msgFileOf = texts.text("msgFileOf");
    window.msgAlbumExist = texts.text("msgAlbumExist");
    window.msgCouldNotWrite = texts.text("msgCouldNotWrite");
    window.msgESC = texts.text("msgESC");
    window.msgAlbumCreated = texts.text("msgAlbumCreated");
    window.msgSelectDir = texts.text("msgSelectDir");
    window.msgRotation = texts.text("msgRotation");
}

const TfrmMain::LanguageItem *itemForLanguage(const std::vector<TfrmMain::LanguageItem> &items, int id)
{
    for (const TfrmMain::LanguageItem &item : items) {
        if (item.tag == id)
            return &item;
    }
    return nullptr;
}

}  // namespace

struct LanguageState {
    UiTexts *texts = nullptr;  // a child of the window, found by uiTexts()
};
void LanguageStateDeleter::operator()(LanguageState *p) const { delete p; }

UiTexts &uiTexts(const TfrmMain &window)
{
    auto *texts = window.findChild<UiTexts *>(QString(), Qt::FindDirectChildrenOnly);
    Q_ASSERT(texts);  // made while the window is constructed
    return *texts;
}

void TfrmMain::wireLanguage()
{
    language_.reset(new LanguageState);
    language_->texts = new UiTexts(this);
    language_->texts->setObjectName(QStringLiteral("uiTexts"));

    CurLangId = userPrimaryLanguageId();
    SysLangId = CurLangId;

    // Labels that show texts of a language file, or messages built from
    // them, never interpret markup.
    for (QLabel *label : {c_.L3, c_.LAlb, c_.LDir, c_.LBL_Rotate, c_.RzP2, c_.RzP6, c_.RzP22})
        label->setTextFormat(Qt::PlainText);
    auto *toolTips = new PlainToolTips(this);
    for (QToolButton *button : {c_.R1, c_.R2, c_.R3, c_.R4})
        toolTips->add(button, button);
    toolTips->add(c_.LV1->viewport(), c_.LV1);
    toolTips->add(c_.LV2->viewport(), c_.LV2);
}

void TfrmMain::SetLanguage()
{
    UiTexts &texts = *language_->texts;
    texts.setEnglish();
    applyToMainWindow(*this, texts);

    const LanguageItem *item = CurLangId == kEnglishLanguageId ? nullptr : itemForLanguage(languageItems, CurLangId);
    if (item && !item->filePath.isEmpty() && QFileInfo(item->filePath).isFile()) {
        TxtFile.clear();
        const std::optional<QStringList> lines = readLanguageFile(item->filePath);
        if (lines) {
            TxtFile = withoutCommentsAndEmptyLines(*lines);
            texts.setTranslated([this](const QString &key) { return Translate(key); });
            applyToMainWindow(*this, texts);
        } else {
            // Present but unreadable (locked, access denied): the English
            // texts stay.
            QApplication::beep();
        }
    }

    c_.LV2->setToolTip(c_.LV1->toolTip());
}

QString TfrmMain::Translate(const QString &key) const { return translateFromLines(TxtFile, key); }

}  // namespace orlin
