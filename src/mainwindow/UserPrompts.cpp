/*
 * Default prompts, each a modal Qt standard dialog with the program's caption; a subclass can
 * override any of them to answer without a person.
 */
#include "UserPrompts.h"

#include "platform/Shell.h"

#include <QFileDialog>
#include <QMessageBox>

namespace orlin {

bool UserPrompts::askYesNo(QWidget *parent, const QString &text)
{
    // Any result other than Yes gives false, including a box closed without pressing a button.
    return QMessageBox::question(parent, messageBoxCaption(), text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

void UserPrompts::showError(QWidget *parent, const QString &text)
{
    QMessageBox::critical(parent, messageBoxCaption(), text, QMessageBox::Ok);
}

void UserPrompts::showInformation(QWidget *parent, const QString &text)
{
    QMessageBox::information(parent, messageBoxCaption(), text, QMessageBox::Ok);
}

QString UserPrompts::chooseFolder(QWidget *parent, const QString &title, const QString &startFolder)
{
    return QFileDialog::getExistingDirectory(parent, title, startFolder);
}

void UserPrompts::openDocument(const QString &path) { openWithDefaultApplication(path); }

}  // namespace orlin
