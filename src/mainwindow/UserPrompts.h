#pragma once

// The questions, messages and system dialogs the main window shows. The
// window reaches them through this one class so that tests can answer
// them without a person at the keyboard.

#include <QString>

class QWidget;

namespace orlin {

// The caption of every message box of the program.
inline QString messageBoxCaption() { return QStringLiteral("Orlin Contact Sheet"); }

class UserPrompts {
public:
    virtual ~UserPrompts() = default;

    // A question with Yes and No; true for Yes.
    virtual bool askYesNo(QWidget *parent, const QString &text);
    virtual void showError(QWidget *parent, const QString &text);
    virtual void showInformation(QWidget *parent, const QString &text);
    // The system's folder browser; an empty result when cancelled.
    virtual QString chooseFolder(QWidget *parent, const QString &title, const QString &startFolder);
    // Opens a file with the desktop's default application.
    virtual void openDocument(const QString &path);
};

}  // namespace orlin
