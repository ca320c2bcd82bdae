// The texts of the windows: the built-in English table, or a language file;
// and the languages on offer, the one chosen and kept, and the offer to
// translate the program.
//
// SetLanguage always writes the English texts first, so a language that
// lacks a key, or a return to English, never leaves a text of an earlier
// language behind. The window writes its own controls and has each part
// write its own; the other windows read theirs from the window's UiTexts
// (uiTexts(window)) and refresh when it signals changed(). Messages are
// read from UiTexts when they are shown, so they always follow the language.

#include "TfrmMain.h"

#include "FileBrowser.h"
#include "LanguageMenu.h"
#include "PreviewPane.h"
#include "SelectionPanel.h"

#include "localization/LanguageFile.h"
#include "localization/LanguagePreference.h"
#include "localization/TfrmTranslate.h"
#include "localization/TranslationTemplate.h"
#include "localization/UiTexts.h"
#include "platform/Locale.h"
#include "settings/SettingsStore.h"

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

}  // namespace

UiTexts &uiTexts(const TfrmMain &window) { return window.texts(); }

void TfrmMain::setUpTexts()
{
    // The locale names the language offered for translation; the interface
    // language itself comes from the stores when the window is shown.
    sysLangId_ = userPrimaryLanguageId();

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

// Writes the current texts into the window's own controls and the parts'.
// The copies (Exit item, the About item) follow their sources.
void TfrmMain::applyTexts()
{
    const UiTexts &texts = *texts_;
    setWindowTitle(texts.text("msg_PrName"));
    c_.LAlb->setText(texts.text("msg_Index_name"));
    c_.LDir->setText(texts.text("msg_Index_folder"));
    c_.btnAdv->setText(texts.text("msg_Options"));
    c_.mnuFile->setTitle(texts.text("mnuFile"));
    c_.mnuHelp->setTitle(texts.text("mnuHelp"));
    c_.mnuLanguage->setTitle(texts.text("msgSelectLanguage"));
    c_.btnStart->setText(texts.text("btnStart"));
    c_.btnCancel->setText(texts.text("btnExit"));
    c_.mnuExit->setText(c_.btnCancel->text());
    c_.mnuAbout->setText(texts.text("msgAbout") + QStringLiteral("..."));
    const auto actions = popUp1_->actions();
    for (QAction *action : actions) {
        if (action->objectName() == QLatin1String("popLargePreView"))
            action->setText(texts.text("msgLargePreView"));
    }
    browser_->applyTexts(texts);
    selection_->applyTexts(texts);
    filePreview_->applyTexts(texts);
    selectionPreview_->applyTexts(texts);
    c_.ImPreView1->setAccessibleName(texts.text("strPreview"));
    c_.ImPreView1->setAccessibleDescription(texts.text("msgFilePreview"));
    c_.ImPreview2->setAccessibleName(texts.text("strPreview"));
    c_.ImPreview2->setAccessibleDescription(texts.text("msgSelectionPreview"));
}

void TfrmMain::SetLanguage()
{
    texts_->setEnglish();
    applyTexts();

    const LanguageItem *item = curLangId_ == kEnglishLanguageId ? nullptr : catalog_.itemWithTag(curLangId_);
    if (item && !item->filePath.isEmpty() && QFileInfo(item->filePath).isFile()) {
        txtFile_.clear();
        const std::optional<QStringList> lines = readLanguageFile(item->filePath);
        if (lines) {
            txtFile_ = withoutCommentsAndEmptyLines(*lines);
            texts_->setTranslated([this](const QString &key) { return Translate(key); });
            applyTexts();
        } else {
            // Present but unreadable (locked, access denied): the English
            // texts stay.
            QApplication::beep();
        }
    }
}

QString TfrmMain::Translate(const QString &key) const { return translateFromLines(txtFile_, key); }

void TfrmMain::SearchLanguages()
{
    // The window may be drawn before the folders are read.
    QCoreApplication::processEvents();
    catalog_.searchFolders(languageFolders_.searchOrder());
    languageMenu_->mirror();
}

void TfrmMain::SetSysLanguage()
{
    curLangId_ = preferredLanguageId(SettingsStore::filePath(SettingsStore::Hive::CurrentUser),
                                     SettingsStore::filePath(SettingsStore::Hive::Machine));
}

void TfrmMain::EnglishClick(int tag)
{
    if (!storeLanguageId(SettingsStore::filePath(SettingsStore::Hive::CurrentUser), tag))
        return;
    SetSysLanguage();
    SetLanguage();
}

void TfrmMain::mnuLanguagePopup()
{
    const bool offerTranslation = catalog_.updateCheckMarks(curLangId_, sysLangId_);
    languageMenu_->mirror();
    languageMenu_->setTranslateOffered(offerTranslation);
}

void TfrmMain::tbTranslateClick()
{
    // A system language without an item could only give a file that no
    // search would ever take: nothing is offered.
    const LanguageItem *item = catalog_.itemWithTag(sysLangId_);
    if (!item)
        return;
    const TranslationExport made = exportTranslationTemplate(languageFolders_, item->name, sysLangId_);
    if (translate_)
        translate_->offer(item->name, made.shownPath);
}

}  // namespace orlin
