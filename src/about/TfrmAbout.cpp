#include "TfrmAbout.h"

#include "LinkLabel.h"
#include "ProgramInfo.h"
#include "localization/MessageTable.h"
#include "localization/UiTexts.h"
#include "platform/Shell.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

namespace orlin {

namespace {

template <typename T> T *make(QWidget *parent, const char *name, QRect geometry)
{
    auto *w = new T(parent);
    w->setObjectName(QLatin1String(name));
    w->setGeometry(geometry);
    return w;
}

QLabel *makeLabel(QWidget *parent, const char *name, QRect geometry, Qt::Alignment alignment, const QString &text)
{
    auto *label = make<QLabel>(parent, name, geometry);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setText(text);
    return label;
}

// Stands in when the application has no icon of its own: a sheet of
// four pictures, the program's product in small.
QIcon drawnIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(64, 64, 64));
    p.setBrush(Qt::white);
    p.drawRect(2, 1, 27, 29);
    const QColor cells[] = {QColor(70, 130, 180), QColor(60, 160, 90), QColor(200, 140, 40), QColor(170, 70, 70)};
    for (int i = 0; i < 4; ++i)
        p.fillRect(6 + (i % 2) * 11, 5 + (i / 2) * 12, 9, 9, cells[i]);
    return QIcon(pixmap);
}

}  // namespace

TfrmAbout::TfrmAbout(QWidget *parent) : QDialog(parent), openUrl_(&openUrl)
{
    setObjectName(QStringLiteral("TfrmAbout"));
    // A caption with the system menu and the close button only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    setFont(font);
    setFixedSize(394, 168);
    setWindowTitle(englishText("msgAbout"));

    Im1 = make<QLabel>(this, "Im1", {28, 48, 33, 33});
    Im1->setAlignment(Qt::AlignCenter);
    Im1->setAccessibleName(QStringLiteral("Program icon"));
    L1 = makeLabel(this, "L1", {92, 12, 221, 13}, Qt::AlignHCenter, programTitle());
    L2 = makeLabel(this, "L2", {80, 32, 251, 13}, Qt::AlignHCenter, makerNotice());
    L3 = makeLabel(this, "L3", {125, 52, 34, 13}, Qt::AlignRight, QStringLiteral("WWW:"));
    L4 = make<LinkLabel>(this, "L4", {168, 52, 113, 13});
    L4->setAlignment(Qt::AlignCenter);
    L4->setText(webAddress());
    L5 = makeLabel(this, "L5", {128, 72, 32, 13}, Qt::AlignLeft, QStringLiteral("E-mail:"));
    L6 = make<LinkLabel>(this, "L6", {168, 72, 101, 13});
    L6->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    L6->setText(supportEmailAddress());
    // A screen reader names each link by what it opens.
    L4->setAccessibleName(QStringLiteral("Web site ") + webAddress());
    L6->setAccessibleName(QStringLiteral("E-mail ") + supportEmailAddress());
    L3->setBuddy(L4);
    L5->setBuddy(L6);

    BV1 = make<QFrame>(this, "BV1", {8, 118, 377, 2});
    BV1->setFrameShape(QFrame::HLine);
    BV1->setFrameShadow(QFrame::Sunken);
    btnOK = make<QPushButton>(this, "btnOK", {164, 132, 75, 25});
    btnOK->setText(QStringLiteral("&OK"));
    btnOK->setDefault(true);

    connect(L4, &LinkLabel::activated, this, &TfrmAbout::L4Click);
    connect(L6, &LinkLabel::activated, this, &TfrmAbout::L6Click);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    // Esc closes the box whichever control has the focus, even one that
    // would keep the key for itself.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QDialog::reject);

    setTabOrder(btnOK, L4);
    setTabOrder(L4, L6);
}

void TfrmAbout::applyTexts(const UiTexts &texts) { setWindowTitle(texts.text("msgAbout")); }

void TfrmAbout::L4Click()
{
    if (openUrl_)
        openUrl_(webAddressUrl(webAddress()));
}

void TfrmAbout::L6Click()
{
    if (openUrl_)
        openUrl_(mailUrl(supportEmailAddress()));
}

void TfrmAbout::showEvent(QShowEvent *event)
{
    // The icon and the title are taken anew at each showing: the
    // application's icon may be set after the box was made.
    const QIcon appIcon = QApplication::windowIcon();
    Im1->setPixmap((appIcon.isNull() ? drawnIcon() : appIcon).pixmap(32, 32));
    L1->setText(programTitle());
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    btnOK->setFocus();
    QDialog::showEvent(event);
}

}  // namespace orlin
