#include "RunController.h"

#include "UserPrompts.h"
#include "generation/SheetJob.h"
#include "generation/SheetRunPlan.h"
#include "localization/UiTexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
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

// The message of the language file, then what went wrong as the engine
// and the system tell it (e.g. "No space left on device"), which no
// translation can know.
QString withReason(const QString &message, const QString &reason)
{
    return reason.isEmpty() ? message : message + QStringLiteral("\n\n") + reason;
}

}  // namespace

RunController::RunController(const Widgets &widgets, const UiTexts &texts, QWidget *window, QObject *parent)
    : QObject(parent), w_(widgets), texts_(texts), window_(window)
{
    connect(w_.btnDir, &QToolButton::clicked, this, &RunController::btnDirClick);
    connect(&state_, &RunState::changed, this, &RunController::applyRunState);
    applyRunState();
    w_.EAlbName->installEventFilter(this);
}

bool RunController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == w_.EAlbName && event->type() == QEvent::KeyPress &&
        isSeparatorKey(static_cast<QKeyEvent *>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}

QString RunController::sheetName() const { return w_.EAlbName->text(); }
void RunController::setSheetName(const QString &name) { w_.EAlbName->setText(name); }
QString RunController::outputFolder() const { return w_.EAlbDir->text(); }
void RunController::setOutputFolder(const QString &folder) { w_.EAlbDir->setText(folder); }

void RunController::btnDirClick()
{
    if (!prompts_)
        return;
    const QString chosen = prompts_->chooseFolder(window_, texts_.text("msgSelectDir"), w_.EAlbDir->text());
    if (!chosen.isEmpty())
        w_.EAlbDir->setText(QDir::toNativeSeparators(chosen));
}

void RunController::btnStartClick(const SheetSettings &settings, const std::vector<SelectionEntry> &entries)
{
    if (entries.empty() || isRunning() || !prompts_)
        return;

    // The output folder is created one level deep if missing; the sheet's
    // folder goes under it.
    const SheetRunPlan plan = planSheetRun({w_.EAlbDir->text(), w_.EAlbName->text()}, settings);
    SheetFolder = plan.sheetFolder;
    if (plan.firstPageExists) {
        QString question = texts_.text("msgAlbumExist");
        question.replace(QLatin1String("%f1"), w_.EAlbName->text(), Qt::CaseInsensitive);
        if (!prompts_->askYesNo(window_, question)) {
            if (w_.EAlbName->isEnabled() && w_.EAlbName->isVisible())
                w_.EAlbName->setFocus();
            return;
        }
    }
    if (const SheetFolderReady ready = readySheetFolder(plan.sheetFolder); !ready.ok) {
        prompts_->showError(window_, withReason(texts_.text("msgCouldNotWrite"), ready.error));
        return;
    }

    lock();

    SheetJobSpec job;
    job.settings = settings;
    job.sheetName = w_.EAlbName->text();
    job.sheetFolder = SheetFolder;
    job.entries = entries;

    // The window stays alive through these callbacks: each moves a progress
    // bar and lets pending events run, so Esc and Exit are seen. A cancel
    // takes effect before the next image, never inside one.
    SheetJobCallbacks callbacks;
    QElapsedTimer sinceEvents;
    const auto keepWindowAlive = [&sinceEvents] {
        // Often enough for a live window and a prompt Esc, rarely enough
        // that painting the bars costs the run nothing worth measuring.
        constexpr qint64 kEventIntervalMs = 30;
        if (sinceEvents.isValid() && sinceEvents.elapsed() < kEventIntervalMs)
            return;
        QCoreApplication::processEvents();
        sinceEvents.start();
    };
    callbacks.cancelRequested = [this] { return state_.stopRequested(); };
    callbacks.imageStarted = [this, &keepWindowAlive](int index, int percent) {
        w_.RzB3->setValue(percent);
        emit imageStarted(index);
        keepWindowAlive();
    };
    callbacks.imageProgress = [this, &keepWindowAlive](int percent) {
        w_.RzB4->setValue(percent);
        keepWindowAlive();
    };
    const SheetJobResult result = runSheetJob(job, callbacks);

    const bool closeWindow = state_.state() == RunState::State::ClosingAfterRun;
    unlock();

    switch (result.outcome) {
    case SheetOutcome::Completed:
        if (!closeWindow) {
            prompts_->showInformation(window_, texts_.text("msgAlbumCreated"));
            if (settings.OpenAfter && QFileInfo::exists(plan.firstPage))
                prompts_->openDocument(plan.firstPage);
        }
        break;
    case SheetOutcome::Cancelled: break;
    case SheetOutcome::WriteFailed:
        // A page that cannot be written ends the run with the folder
        // message, and the window is usable again.
        prompts_->showError(window_, withReason(texts_.text("msgCouldNotWrite"),
                                                QStringLiteral("could not write %1: %2")
                                                    .arg(QDir::toNativeSeparators(result.failedPath), result.error)));
        break;
    case SheetOutcome::Failed:
        prompts_->showError(window_, withReason(texts_.text("msgCouldNotWrite"), result.error));
        break;
    }
    emit finished(closeWindow);
}

bool RunController::cancel()
{
    if (state_.state() == RunState::State::Idle)
        return false;
    if (state_.state() == RunState::State::Running)
        state_.set(RunState::State::Cancelling);
    return true;
}

void RunController::closeAfterRun()
{
    if (isRunning())
        state_.set(RunState::State::ClosingAfterRun);
}

void RunController::lock()
{
    w_.RzB3->setValue(0);
    w_.RzB4->setValue(0);
    state_.set(RunState::State::Running);
    emit statusText(texts_.text("msgESC"));
}

void RunController::unlock()
{
    state_.set(RunState::State::Idle);
    emit statusText(QString());
}

void RunController::applyRunState()
{
    const bool busy = state_.isBusy();
    for (QWidget *w : std::initializer_list<QWidget *>{w_.btnStart, w_.EAlbName, w_.EAlbDir, w_.btnDir})
        w->setEnabled(!busy);
    w_.RzB3->setVisible(busy);
    w_.RzB4->setVisible(busy);
}

}  // namespace orlin
