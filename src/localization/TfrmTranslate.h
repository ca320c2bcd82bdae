#pragma once

// The offer to translate the program: names the file a translator edits
// and where to send the translation. Created once at start, shown modeless
// from the Language menu's "Translate to your language..." item; always in
// English, since no translation into the user's language exists yet. Fixed
// size, client 394 x 160, centred on the screen.

#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orlin {

class TfrmTranslate : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTranslate(QWidget *parent = nullptr);

    // Writes the texts for a language (its English name) and the file to
    // edit, shows the dialog without blocking the program and raises it; a
    // second call while it is open updates it.
    void offer(const QString &languageName, const QString &filePath);

private:
    QLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLabel *Label2 = nullptr;
    QFrame *Bevel1 = nullptr;
    QPushButton *btnOK = nullptr;
};

}  // namespace orlin
