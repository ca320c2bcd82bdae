#pragma once

// The main window: owns the settings, the selection list and the controls
// of the whole workflow, and runs a contact sheet from the Start button.
// Controls are built and placed by buildMainWindowControls(); the run's
// handlers live in TfrmMainRun.cpp.

#include "MainWindowControls.h"
#include "UserPrompts.h"
#include "generation/SelectionEntry.h"
#include "platform/NamedMutex.h"
#include "settings/SheetSettings.h"

#include <QWidget>

#include <memory>
#include <vector>

namespace orlin {

class TfrmMain : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    const MainWindowControls &controls() const { return c_; }

    // The one settings record of the program.
    SheetSettings &settings() { return settings_; }
    const SheetSettings &settings() const { return settings_; }

    // The selection list, in list order.
    const std::vector<SelectionEntry> &selection() const { return selection_; }
    void setSelection(std::vector<SelectionEntry> entries);

    // Replaces the questions, messages and system dialogs (tests answer them).
    void setPrompts(std::unique_ptr<UserPrompts> prompts);

    // The folder of the contact sheet of the last run, with a trailing separator.
    const QString &sheetFolder() const { return SheetFolder; }
    bool isRunning() const;

    // Handlers named as the controls they serve.
    void btnStartClick();
    void btnCancelClick();
    void btnDirClick();
    void mnuExitClick();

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
    void lockForRun();
    void unlockAfterRun();
    QString runMessage(const char *key) const;

    MainWindowControls c_;
    SheetSettings settings_;
    std::vector<SelectionEntry> selection_;
    std::unique_ptr<UserPrompts> prompts_;
    std::unique_ptr<NamedMutex> mutex_;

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
};

}  // namespace orlin
