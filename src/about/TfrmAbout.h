#pragma once

// The about box: the program's icon and title, the maker's notice, and the
// maker's web and support addresses as links. Created once at start and
// shown modally from the Help menu; its caption follows the language.
// Fixed size, client 394 x 168, centred on the screen; Esc closes it
// wherever the focus is.

#include <QDialog>
#include <QUrl>

#include <functional>

class QFrame;
class QLabel;
class QPushButton;

namespace orlin {

class LinkLabel;
class UiTexts;

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    // Opens a link; the desktop's by default (tests record them).
    using UrlOpener = std::function<bool(const QUrl &url)>;

    explicit TfrmAbout(QWidget *parent = nullptr);

    // The caption: the "msgAbout" text. May run again at any time.
    void applyTexts(const UiTexts &texts);

    // The web address in the browser; a new message to the support address.
    void L4Click();
    void L6Click();

    void setUrlOpener(UrlOpener opener) { openUrl_ = std::move(opener); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *Im1 = nullptr;
    QLabel *L1 = nullptr;
    QLabel *L2 = nullptr;
    QLabel *L3 = nullptr;
    LinkLabel *L4 = nullptr;
    QLabel *L5 = nullptr;
    LinkLabel *L6 = nullptr;
    QFrame *BV1 = nullptr;
    QPushButton *btnOK = nullptr;
    UrlOpener openUrl_;
};

}  // namespace orlin
