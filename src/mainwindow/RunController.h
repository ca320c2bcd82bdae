#pragma once

// The generation run of the main window, from the Start button to the
// report: the contact sheet's name and folder fields, the folder checks and
// questions, the progress bars, and cancel by Esc or Exit. The page loop
// itself is the engine's (runSheetJob). The state of the run lives in one
// RunState that every part of the window reads.

#include "RunState.h"
#include "generation/SelectionEntry.h"
#include "settings/SheetSettings.h"

#include <QObject>
#include <QString>

#include <vector>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QWidget;

namespace orlin {

class UiTexts;
class UserPrompts;

class RunController : public QObject {
    Q_OBJECT
public:
    struct Widgets {
        QLineEdit *EAlbName = nullptr;  // the sheet's name
        QLineEdit *EAlbDir = nullptr;   // the folder the sheet's folder goes into
        QToolButton *btnDir = nullptr;  // chooses EAlbDir
        QPushButton *btnStart = nullptr;
        QProgressBar *RzB3 = nullptr;  // overall progress of a run
        QProgressBar *RzB4 = nullptr;  // progress of the current image
    };

    // window parents the questions and messages; prompts shows them.
    RunController(const Widgets &widgets, const UiTexts &texts, QWidget *window, QObject *parent = nullptr);

    const RunState &state() const { return state_; }
    bool isRunning() const { return state_.isBusy(); }

    void setPrompts(UserPrompts *prompts) { prompts_ = prompts; }

    QString sheetName() const;
    void setSheetName(const QString &name);
    // The output folder as typed (the platform's separators or backslashes).
    QString outputFolder() const;
    void setOutputFolder(const QString &folder);
    // The folder of the contact sheet of the last run, with a trailing separator.
    const QString &sheetFolder() const { return SheetFolder; }

    // Makes the sheet of entries with settings: the folder checks and
    // questions, then the run with progress, then the report. Returns when
    // the run has ended. Nothing happens for an empty list or during a run.
    void btnStartClick(const SheetSettings &settings, const std::vector<SelectionEntry> &entries);
    // Asks a run going on to stop before its next image; false when none is.
    bool cancel();
    // The window was closed during a run: it stops, and finished() asks the
    // window to close once the run has unwound.
    void closeAfterRun();
    // Chooses the output folder with the system's folder browser.
    void btnDirClick();

signals:
    // For the status bar: the run's message while it goes on, empty after it.
    void statusText(const QString &text);
    // A run is about to make image index (0-based); emitted after the
    // progress bar moved and before pending events are processed.
    void imageStarted(int index);
    // The run has ended; closeWindow when the window was closed during it.
    void finished(bool closeWindow);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void lock();
    void unlock();
    void applyRunState();

    Widgets w_;
    const UiTexts &texts_;
    QWidget *window_;
    UserPrompts *prompts_ = nullptr;
    RunState state_;
    QString SheetFolder;
};

}  // namespace orlin
