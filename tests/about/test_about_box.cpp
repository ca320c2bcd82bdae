// The about box: its texts and places, its links from the mouse and the
// keyboard, Esc, and a caption that follows the language.

#include "MainWindowLookup.h"
#include "TestImages.h"
#include "about/ProgramInfo.h"
#include "about/TfrmAbout.h"
#include "localization/UiTexts.h"
#include "mainwindow/TfrmMain.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace orlin;
using orlin::test::findMainWindowControls;

namespace {

// Fixture for one about box whose link opener is replaced, so links never start a browser and each
// URL they would open is appended to opened in order.
class AboutBox : public ::testing::Test {
protected:
    AboutBox()
    {
        // Returning true tells the box the URL was opened.
        about.setUrlOpener([this](const QUrl &url) {
            opened << url;
            return true;
        });
    }
    // Finds a child by object name; it is null when no child has that name and type T.
    template <typename T = QWidget> T *control(const char *name) const
    {
        return about.findChild<T *>(QLatin1String(name));
    }

    TfrmAbout about;
    QList<QUrl> opened;
};

}  // namespace

TEST_F(AboutBox, TextsAndPlacesAreAsDesigned)
{
    about.show();
    struct Row {
        const char *name;
        QRect geometry;
        QString text;
        Qt::Alignment horizontal;
    };
    // Each row gives a label's object name, its exact geometry, its text and its horizontal
    // alignment; only the horizontal bits are compared, through AlignHorizontal_Mask.
    const Row rows[] = {
        {"L1", {92, 12, 221, 13}, QStringLiteral("Orlin Contact Sheet v.1.3"), Qt::AlignHCenter},
        {"L2", {80, 32, 251, 13}, makerNotice(), Qt::AlignHCenter},
        {"L3", {125, 52, 34, 13}, QStringLiteral("WWW:"), Qt::AlignRight},
        {"L4", {168, 52, 113, 13}, webAddress(), Qt::AlignHCenter},
        {"L5", {128, 72, 32, 13}, QStringLiteral("E-mail:"), Qt::AlignLeft},
        {"L6", {168, 72, 101, 13}, supportEmailAddress(), Qt::AlignLeft},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto *label = control<QLabel>(row.name);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->geometry(), row.geometry);
        EXPECT_EQ(label->text(), row.text);
        EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, row.horizontal);
    }
    EXPECT_FALSE(makerNotice().isEmpty());
    EXPECT_EQ(about.size(), QSize(394, 168));
    // Equal minimum and maximum sizes keep the box from being resized.
    EXPECT_EQ(about.minimumSize(), about.maximumSize());
    EXPECT_TRUE(about.isModal());
    EXPECT_FALSE(about.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Orlin Contact Sheet"));
    EXPECT_EQ(control("Im1")->geometry(), QRect(28, 48, 33, 33));
    EXPECT_FALSE(control<QLabel>("Im1")->pixmap().isNull());
    EXPECT_EQ(control("BV1")->geometry(), QRect(8, 118, 377, 2));
    EXPECT_EQ(control("btnOK")->geometry(), QRect(164, 132, 75, 25));
    EXPECT_EQ(control<QPushButton>("btnOK")->text(), QStringLiteral("&OK"));
    about.close();
}

TEST_F(AboutBox, LinksOpenFromTheMouseAndTheKeyboard)
{
    about.show();
    auto *web = control<QLabel>("L4");
    auto *mail = control<QLabel>("L6");
    for (QLabel *link : {web, mail}) {
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(link->focusPolicy(), Qt::StrongFocus);
        EXPECT_FALSE(link->accessibleName().isEmpty());
    }
    const QUrl site = webAddressUrl(webAddress());
    const QUrl message(QStringLiteral("mailto:") + supportEmailAddress());
    EXPECT_EQ(site.host(), webAddress());
    EXPECT_TRUE(site.scheme().startsWith(QLatin1String("http")));
    EXPECT_EQ(mailUrl(supportEmailAddress()).toString(), QStringLiteral("mailto:") + supportEmailAddress());

    // Five activations go through the opener: web by click, mail by click, web by Return, mail by
    // Space and mail by keypad Enter; the expected list below follows that order.
    QTest::mouseClick(web, Qt::LeftButton);
    QTest::mouseClick(mail, Qt::LeftButton);
    QTest::keyClick(web, Qt::Key_Return);
    QTest::keyClick(mail, Qt::Key_Space);
    QTest::keyClick(mail, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(opened, QList<QUrl>({site, message, site, message, message}));
    about.close();
}

TEST_F(AboutBox, HelpMenuOpensItModallyAndEscClosesItFromAnyControl)
{
    TfrmMain window;
    TfrmAbout &box = about;
    window.setAboutBox(&box);
    for (const char *focus : {"btnOK", "L4", "L6"}) {
        SCOPED_TRACE(focus);
        bool wasModal = false;
        // The menu action shows the box modally, so the check and the Esc press are queued to run
        // once its event loop is running; wasModal records whether the box was then the active
        // modal widget.
        QTimer::singleShot(0, &box, [&] {
            wasModal = QApplication::activeModalWidget() == &box;
            QWidget *target = control(focus);
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Escape);
        });
        QTimer safety;  // a box that stays open would hang the test
        safety.setSingleShot(true);
        // A box still open after five seconds is closed with result 99, which fails the Rejected
        // check instead of hanging.
        QObject::connect(&safety, &QTimer::timeout, &box, [&] { box.done(99); });
        safety.start(5000);
        // The checks after this call assume it returns only once the box has closed again.
        findMainWindowControls(window).mnuAbout->trigger();
        EXPECT_TRUE(wasModal);
        EXPECT_EQ(box.result(), QDialog::Rejected);
        EXPECT_FALSE(box.isVisible());
    }
    // Esc pressed while a link has focus must not open that link.
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(AboutBox, CaptionFollowsTheLanguage)
{
    QTemporaryDir dir;
    TfrmMain window;
    window.setAboutBox(&about);
    // A language file with a UTF-8 byte order mark, CRLF line ends, priLangId 07 and a msgAbout
    // text.
    const QString file =
        orlin::test::writeFile(dir.path(), "Vendrel_Ger.txt", "\xEF\xBB\xBFpriLangId=07\r\nmsgAbout=Über\r\n");
    window.languageCatalog().takeFile(7, file);
    // Choosing id 7 and calling SetLanguage applies the catalog's text to both the box caption and
    // the Help menu item.
    window.setCurLangId(7);
    window.SetLanguage();
    EXPECT_EQ(about.windowTitle(), QStringLiteral("Über Orlin Contact Sheet"));
    EXPECT_EQ(findMainWindowControls(window).mnuAbout->text(), QStringLiteral("Über Orlin Contact Sheet..."));

    // Switching to id 9, for which this test takes no file, brings back the English caption.
    window.setCurLangId(9);
    window.SetLanguage();
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Orlin Contact Sheet"));
}
