// The generation run of the main window: from the Start button to the
// report. The page loop itself is the engine's (runSheetJob); this file
// adds the folder checks, the questions, locking the window and progress.

#include "TfrmMain.h"

#include "generation/PageFiles.h"
#include "generation/SheetFolder.h"
#include "generation/SheetJob.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>

namespace orlin {

namespace {

// The field's text as a folder: backslashes become the platform's separator.
QString folderText(const QLineEdit *edit)
{
    QString text = edit->text();
    text.replace(QLatin1Char('\\'), QDir::separator());
    return text;
}

}  // namespace

void TfrmMain::btnStartClick()
{
    if (selection_.empty() || isRunning())
        return;
    const QString extension = pageExtension(settings_);

    // The contact-sheet folder: the output folder (created one level deep
    // if missing), then the sheet's name.
    const QString outputFolder = withTrailingSeparator(folderText(c_.EAlbDir));
    createSingleLevel(outputFolder);
    QString sheetName = c_.EAlbName->text();
    sheetName.replace(QLatin1Char('\\'), QDir::separator());
    SheetFolder = withTrailingSeparator(outputFolder + sheetName);

    const QString firstPage = SheetFolder + QStringLiteral("index1") + extension;
    if (QFileInfo::exists(firstPage)) {
        QString question = msgAlbumExist;
        question.replace(QLatin1String("%f1"), c_.EAlbName->text(), Qt::CaseInsensitive);
        if (!prompts_->askYesNo(this, question)) {
            if (c_.EAlbName->isEnabled() && c_.EAlbName->isVisible())
                c_.EAlbName->setFocus();
            return;
        }
    }

    createSingleLevel(SheetFolder);
    QString error;
    if (!proveWritable(SheetFolder, &error)) {
        prompts_->showError(this, msgCouldNotWrite);
        return;
    }

    lockForRun();

    SheetJobSpec job;
    job.settings = settings_;
    job.sheetName = c_.EAlbName->text();
    job.sheetFolder = SheetFolder;
    job.entries = selection_;

    // The window stays alive through these callbacks: each moves a progress
    // bar and lets pending events run, so Esc and Exit are seen. A cancel
    // takes effect before the next image, never inside one.
    SheetJobCallbacks callbacks;
    callbacks.cancelRequested = [this] { return CancelRequested; };
    callbacks.imageStarted = [this](int index, int percent) {
        c_.RzB3->setValue(percent);
        emit runImageStarted(index);
        QCoreApplication::processEvents();
    };
    callbacks.imageProgress = [this](int percent) {
        c_.RzB4->setValue(percent);
        QCoreApplication::processEvents();
    };
    const SheetJobResult result = runSheetJob(job, callbacks);

    unlockAfterRun();

    switch (result.outcome) {
    case SheetOutcome::Completed:
        if (!closeAfterRun_) {
            prompts_->showInformation(this, msgAlbumCreated);
            if (settings_.OpenAfter && QFileInfo::exists(firstPage))
                prompts_->openDocument(firstPage);
        }
        break;
    case SheetOutcome::Cancelled: break;
    case SheetOutcome::WriteFailed:
    case SheetOutcome::Failed:
        // A page that cannot be written ends the run with the folder
        // message, and the window is usable again.
        prompts_->showError(this, msgCouldNotWrite);
        break;
    }

    if (closeAfterRun_) {
        closeAfterRun_ = false;
        close();
    }
}

void TfrmMain::lockForRun()
{
    c_.RzP6->setText(msgESC);
    savedStates_.clear();
    for (QWidget *w : std::initializer_list<QWidget *>{c_.R1, c_.R2, c_.R3, c_.R4, c_.btnAdd, c_.btnAddAll,
                                                       c_.btnRemove, c_.btnRemoveAll})
        savedStates_.push_back({w, w->isEnabled()});
    for (QWidget *w :
         std::initializer_list<QWidget *>{c_.btnStart, c_.btnAdv, c_.EAlbName, c_.EAlbDir, c_.btnDir, c_.LV1, c_.LV2})
        w->setEnabled(false);
    for (const SavedEnabled &s : savedStates_)
        s.widget->setEnabled(false);
    c_.RzB3->setValue(0);
    c_.RzB4->setValue(0);
    c_.RzB3->setVisible(true);
    c_.RzB4->setVisible(true);
}

void TfrmMain::unlockAfterRun()
{
    CancelRequested = false;
    c_.RzB3->setVisible(false);
    c_.RzB4->setVisible(false);
    for (QWidget *w :
         std::initializer_list<QWidget *>{c_.LV1, c_.LV2, c_.btnStart, c_.btnAdv, c_.EAlbName, c_.EAlbDir, c_.btnDir})
        w->setEnabled(true);
    for (const SavedEnabled &s : savedStates_)
        s.widget->setEnabled(s.enabled);
    savedStates_.clear();
    c_.RzP6->clear();
}

}  // namespace orlin
