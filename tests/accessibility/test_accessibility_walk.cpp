// Every window walked as a screen reader walks it, through Qt's
// accessibility interfaces: each window is announced with the right role
// and its title, each control that takes focus has a name (its own or that
// of a linked label), and access keys are unique within a window and
// within each menu.

#include "about/TfrmAbout.h"
#include "localization/LanguageCatalog.h"
#include "localization/TfrmTranslate.h"
#include "localization/UiTexts.h"
#include "mainwindow/TfrmMain.h"
#include "options/TfrmOptions.h"
#include "platform/Locale.h"
#include "preview/TfrmPreview.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

using namespace orlin;

namespace {

// The windows as the program makes them (see main.cpp).
struct Program {
    Program()
    {
        main.setOptionsDialog(&options);
        main.setAboutBox(&about);
        main.setTranslateDialog(&translate);
        main.setPreviewWindow(&preview);
        UiTexts &texts = uiTexts(main);
        QObject::connect(&texts, &UiTexts::changed, &options,
                         [&] { options.applyTexts([&](const char *key) { return texts.text(key); }); });
        main.show();
    }
    std::vector<QWidget *> windows() { return {&main, &options, &about, &translate, &preview}; }

    TfrmMain main;
    TfrmOptions options{&main};
    TfrmAbout about{&main};
    TfrmTranslate translate{&main};
    TfrmPreview preview{&main};
};

QString describe(const QWidget *w)
{
    return QStringLiteral("%1 '%2'").arg(QLatin1String(w->metaObject()->className()), w->objectName());
}

// The widgets of window a user can reach in it: its own controls, shown
// with it, not those of the windows it owns.
QList<QWidget *> controlsOf(QWidget *window)
{
    QList<QWidget *> controls;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w->window() == window && w->isVisibleTo(window))
            controls << w;
    }
    return controls;
}

// The access key of a text: the character after a single '&'; 0 for none.
QChar accessKey(const QString &text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            return text[i + 1].toLower();
        ++i;
    }
    return {};
}

// Fails on a key given to more than one of the texts.
void expectUniqueKeys(const QString &where, const QList<std::pair<QString, QString>> &owners)
{
    std::map<QChar, QStringList> byKey;
    for (const auto &[owner, text] : owners) {
        const QChar key = accessKey(text);
        if (!key.isNull())
            byKey[key] << owner + " \"" + text + "\"";
    }
    for (const auto &[key, users] : byKey)
        EXPECT_EQ(users.size(), 1) << where.toStdString() << ": access key '" << QString(key).toStdString()
                                   << "' is taken by " << users.join(QStringLiteral(", ")).toStdString();
}

bool hasLinkedLabel(QWidget *window, const QWidget *w)
{
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        if (label->buddy() == w && !label->text().trimmed().isEmpty())
            return true;
    }
    return false;
}

// A name of the control's own: the toolkit falls back on the title of an
// enclosing group box, which names the group, not the control.
bool hasOwnName(QAccessibleInterface &a, const QWidget *w)
{
    const QString name = a.text(QAccessible::Name).trimmed();
    if (name.isEmpty())
        return false;
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (const auto *group = qobject_cast<const QGroupBox *>(p); group && group->title().trimmed() == name)
            return false;
    }
    return true;
}

void showEveryWindow(Program &program)
{
    for (QWidget *w : program.windows())
        w->show();
    QApplication::processEvents();
}

}  // namespace

TEST(AccessibilityWalk, EveryWindowIsAnnouncedAsAWindowWithItsTitle)
{
    Program program;
    showEveryWindow(program);
    for (QWidget *window : program.windows()) {
        SCOPED_TRACE(describe(window).toStdString());
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(window);
        ASSERT_NE(a, nullptr);
        const QAccessible::Role expected = qobject_cast<QDialog *>(window) ? QAccessible::Dialog : QAccessible::Window;
        EXPECT_EQ(a->role(), expected);
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty());
        EXPECT_EQ(a->text(QAccessible::Name), window->windowTitle());
    }
}

TEST(AccessibilityWalk, EveryControlThatTakesFocusHasANameOrALinkedLabel)
{
    Program program;
    showEveryWindow(program);
    for (QWidget *window : program.windows()) {
        for (QWidget *w : controlsOf(window)) {
            // A control whose focus goes to another (a spin box's editor) is
            // named through that one.
            if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
                continue;
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
            ASSERT_NE(a, nullptr) << describe(w).toStdString();
            EXPECT_TRUE(hasLinkedLabel(window, w) || hasOwnName(*a, w))
                << describe(window).toStdString() << ": " << describe(w).toStdString()
                << " has no accessible name and no linked label (it reads \""
                << a->text(QAccessible::Name).toStdString() << "\")";
        }
    }
}

TEST(AccessibilityWalk, IconOnlyButtonsHaveANameAndATip)
{
    Program program;
    showEveryWindow(program);
    for (QWidget *window : program.windows()) {
        for (QWidget *w : controlsOf(window)) {
            // The toolkit's own (a tool bar's overflow button) aside.
            auto *button = qobject_cast<QAbstractButton *>(w);
            if (!button || !button->text().isEmpty() || button->icon().isNull() ||
                button->objectName().startsWith(QLatin1String("qt_")))
                continue;
            EXPECT_FALSE(button->accessibleName().trimmed().isEmpty()) << describe(w).toStdString();
            EXPECT_FALSE(button->toolTip().trimmed().isEmpty()) << describe(w).toStdString();
        }
    }
}

TEST(AccessibilityWalk, FieldLabelsAreLinkedToTheirFields)
{
    // A label that ends in a colon names the field beside it: linked, a
    // screen reader reads it on entering the field, and its access key
    // (when a translation gives one) moves there.
    Program program;
    showEveryWindow(program);
    for (QWidget *window : program.windows()) {
        for (QWidget *w : controlsOf(window)) {
            auto *label = qobject_cast<QLabel *>(w);
            if (label && label->text().trimmed().endsWith(u':')) {
                EXPECT_NE(label->buddy(), nullptr) << describe(window).toStdString() << ": " << describe(label).toStdString()
                                                   << " \"" << label->text().toStdString() << "\" names no field";
            }
        }
    }
}

// Access keys come from the texts: the built-in English ones have none,
// and a translator may add them with "&". Every language shipped is checked.
TEST(AccessibilityWalk, AccessKeysAreUniqueWithinEachWindowAndEachMenuInEveryShippedLanguage)
{
    Program program;
    showEveryWindow(program);
    QStringList languages{QString()};  // English first
    const QDir shipped(QStringLiteral(ORLIN_LANGUAGES_DIR));
    for (const QString &name : shipped.entryList({QStringLiteral("Vendrel_*.txt")}, QDir::Files))
        languages << shipped.filePath(name);
    ASSERT_GE(languages.size(), 2);

    for (const QString &file : languages) {
        SCOPED_TRACE(file.isEmpty() ? std::string("English") : file.toStdString());
        const int id = file.isEmpty() ? kEnglishLanguageId : languageIdOfFile(file);
        if (!file.isEmpty()) {
            ASSERT_TRUE(program.main.languageCatalog().takeFile(id, file));
        }
        program.main.setCurLangId(id);
        program.main.SetLanguage();
        for (QWidget *window : program.windows()) {
            QList<std::pair<QString, QString>> owners;
            for (QWidget *w : controlsOf(window)) {
                if (auto *button = qobject_cast<QAbstractButton *>(w)) {
                    owners.push_back({describe(w), button->text()});
                } else if (auto *label = qobject_cast<QLabel *>(w); label && label->buddy()) {
                    owners.push_back({describe(w), label->text()});
                } else if (auto *group = qobject_cast<QGroupBox *>(w); group && group->isCheckable()) {
                    owners.push_back({describe(w), group->title()});
                } else if (auto *tabs = qobject_cast<QTabBar *>(w)) {
                    for (int i = 0; i < tabs->count(); ++i)
                        owners.push_back({describe(w) + " tab " + QString::number(i), tabs->tabText(i)});
                } else if (auto *bar = qobject_cast<QMenuBar *>(w)) {
                    for (QAction *action : bar->actions())
                        owners.push_back({describe(w) + " menu", action->text()});
                }
            }
            expectUniqueKeys(describe(window), owners);

            for (QMenu *menu : window->findChildren<QMenu *>()) {
                QList<std::pair<QString, QString>> items;
                for (QAction *action : menu->actions()) {
                    if (!action->isSeparator() && action->isVisible())
                        items.push_back({QStringLiteral("item"), action->text()});
                }
                expectUniqueKeys(describe(window) + " menu " + describe(menu), items);
            }
        }
    }
}

// The main window's columns have an order of their own (its layout test
// checks it); in the other windows Tab reads like text: rows from the top,
// left to right within a row.
TEST(AccessibilityWalk, TabReadsTheOtherWindowsRowByRow)
{
    Program program;
    showEveryWindow(program);
    for (QWidget *window : program.windows()) {
        if (window == &program.main)
            continue;
        SCOPED_TRACE(describe(window).toStdString());
        QApplication::setActiveWindow(window);
        QWidget *start = nullptr;
        for (QWidget *w : controlsOf(window)) {
            if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && !w->focusProxy()) {
                start = w;
                break;
            }
        }
        ASSERT_NE(start, nullptr);
        start->setFocus(Qt::TabFocusReason);
        // One round of Tab, as (place, name) in the order visited.
        std::vector<std::pair<QPoint, QString>> round;
        for (int i = 0; i < 100 && QApplication::focusWidget(); ++i) {
            QWidget *focused = QApplication::focusWidget();
            round.push_back({focused->mapTo(window, QPoint(0, 0)), focused->objectName()});
            QTest::keyClick(focused, Qt::Key_Tab);
            if (QApplication::focusWidget() == start)
                break;
        }
        ASSERT_GE(round.size(), 2u);
        // Read from the control nearest the top left; controls within a few
        // pixels of each other's top stand in one row.
        constexpr int kRowSlack = 4;
        const auto before = [](const std::pair<QPoint, QString> &a, const std::pair<QPoint, QString> &b) {
            if (std::abs(a.first.y() - b.first.y()) > kRowSlack)
                return a.first.y() < b.first.y();
            return a.first.x() < b.first.x();
        };
        std::rotate(round.begin(), std::min_element(round.begin(), round.end(), before), round.end());
        for (size_t i = 1; i < round.size(); ++i)
            EXPECT_FALSE(before(round[i], round[i - 1]))
                << round[i].second.toStdString() << " comes after " << round[i - 1].second.toStdString();
    }
}
