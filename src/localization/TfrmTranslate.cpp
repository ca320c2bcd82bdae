/*
 * Builds a small fixed-size dialog that invites a user to translate the program, naming the file
 * to edit and where to send it. The constructor lays out its labels, read-only path field,
 * separator and OK button at fixed pixel positions. offer() then fills in the language-dependent
 * texts and shows the dialog without blocking. It may be called again while the dialog is open.
 */
#include "TfrmTranslate.h"

#include "about/ProgramInfo.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace orlin {

namespace {

// The "%f" in this text is replaced by the language's English name in offer(); the rest stays in
// English.
const QString kInvitation = QStringLiteral(
    "Currently there is no %f translation of this program, but you can translate it by yourself, it is not very "
    "hard. You can edit the file:");

// Creates a child widget; the parent takes ownership through Qt's object tree, so no delete is
// needed.
template <typename T> T *make(QWidget *parent, const char *name, QRect geometry)
{
    auto *w = new T(parent);
    w->setObjectName(QLatin1String(name));
    w->setGeometry(geometry);
    return w;
}

// Plain text keeps a language name or path containing "<" from being read as markup; word wrap
// lets the long invitation span two lines.
QLabel *makeWrappedLabel(QWidget *parent, const char *name, QRect geometry)
{
    auto *label = make<QLabel>(parent, name, geometry);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

}  // namespace

TfrmTranslate::TfrmTranslate(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmTranslate"));
    // Only a title bar, system menu and close button are kept, with no minimise or maximise
    // buttons on the fixed-size dialog.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    setFont(font);
    setFixedSize(394, 160);
    setWindowTitle(QStringLiteral("Translate me!"));

    Label1 = makeWrappedLabel(this, "Label1", {8, 8, 378, 29});
    Edit1 = make<QLineEdit>(this, "Edit1", {8, 47, 378, 21});
    Edit1->setReadOnly(true);
    Edit1->setAccessibleName(QStringLiteral("File to translate"));
    // The buddy lets the invitation label lead to the path field for focus and accessibility.
    Label1->setBuddy(Edit1);
    Label2 = makeWrappedLabel(this, "Label2", {12, 74, 378, 29});
    Label2->setText(QStringLiteral("You can send your translation to ") + translationEmailAddress());
    Label2->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Label2->setFocusPolicy(Qt::StrongFocus);  // the address can be reached and copied from the keyboard
    Bevel1 = make<QFrame>(this, "Bevel1", {8, 115, 378, 2});
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    btnOK = make<QPushButton>(this, "btnOK", {160, 127, 75, 25});
    btnOK->setText(QStringLiteral("&OK"));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    // Tab order runs path, address, OK, matching the top-to-bottom layout.
    setTabOrder(Edit1, Label2);
    setTabOrder(Label2, btnOK);
}

void TfrmTranslate::offer(const QString &languageName, const QString &filePath)
{
    // For example, "German" gives the title "Translate me to German!".
    setWindowTitle(QStringLiteral("Translate me to ") + languageName + u'!');
    QString invitation = kInvitation;
    // Every "%f" is replaced. The text is copied into invitation first because QString::replace
    // edits in place and kInvitation must stay a template for later calls.
    Label1->setText(invitation.replace(QLatin1String("%f"), languageName, Qt::CaseSensitive));
    // The path is read out with the invitation before it.
    Edit1->setAccessibleDescription(Label1->text());
    Edit1->setText(filePath);
    // Puts the cursor at the start so a long path shows its beginning, not its file name end.
    Edit1->setCursorPosition(0);
    // Centring and focusing happen only when the dialog was hidden, so a second call while open
    // keeps the position the user chose. A null primary screen skips centring.
    if (!isVisible()) {
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
        btnOK->setFocus();
    }
    // Raising and activating bring an already-open dialog back in front of other windows.
    show();
    raise();
    activateWindow();
}

}  // namespace orlin
