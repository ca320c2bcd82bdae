// The options dialog driven as a user drives it, on the offscreen platform:
// its controls, the number fields, the sizing-mode coupling, the colour and
// font choices, the output tab, its keys, and what OK and Cancel hand back.

#include "generation/PageFonts.h"
#include "generation/Rounding.h"
#include "options/ColourSwatch.h"
#include "options/NumberField.h"
#include "localization/MessageTable.h"
#include "options/TfrmOptions.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <ostream>

namespace orlin {

// Readable failure messages for whole settings records.
static std::ostream &operator<<(std::ostream &os, const SheetSettings &s)
{
    // Colours print in hex and everything else in decimal, so a failed EXPECT_EQ on two records
    // shows which field differs. gtest finds this operator through argument-dependent lookup
    // because it sits in the record's namespace, orlin.
    return os << std::hex << "{Inner " << s.InnerBorder << " Outer " << s.OuterBorder << " Bckgr " << s.BckgrCol << " Cell "
        << s.CellCol << " Fnt " << s.FntCol << " FN " << s.FNCol << " FNBckgr " << s.FNBckgrCol << std::dec
        << " MaxTh " << s.MaxTh << " IWidth " << s.IWidth << " IHeight " << s.IHeight << " Fixed " << s.Fixed
        << " Columns " << s.ColumnsNr << " Rows " << s.RowsNr << " Format " << s.OutputFormat << " Q " << s.JPEG_Q
        << " Headline '" << s.Headline.toStdString() << "' Font '" << s.FntName.toStdString() << "' "
        << s.FntSize << " B" << s.FntBold << " I" << s.FntItalic << " U" << s.FntUnderLine << " S"
        << s.FntStrikeOut << " OpenAfter " << s.OpenAfter << "}";
}

}  // namespace orlin

using namespace orlin;

namespace {

// Each test gets its own dialog whose colour and font choosers are replaced by scripted answers,
// so no real chooser opens and every request is recorded.
class OptionsDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each colour request records the swatch's colour at that moment and takes the next queued
        // answer. An empty queue answers nullopt, so a test that queues nothing drives the
        // cancelled path.
        dialog.setColourChooser([this](QWidget *, Colour initial) -> std::optional<Colour> {
            colourAsked.push_back(initial);
            if (colourAnswers.empty())
                return std::nullopt;
            const Colour answer = colourAnswers.front();
            colourAnswers.pop_front();
            return answer;
        });
        // The font chooser returns fontAnswer as it stands at every request: left unset, it
        // cancels; set, it is returned again on each click, not only on the first.
        dialog.setFontChooser([this](QWidget *, const HeaderFontChoice &initial) {
            fontAsked.push_back(initial);
            return fontAnswer;
        });
    }

    // Shows the dialog modelessly with settings in its controls.
    void open(const SheetSettings &settings = {})
    {
        // The controls are loaded before show, so they and the example reflect the settings once
        // the window is active. Calling open again on a shown dialog reloads it, which the
        // table-driven tests rely on between cases.
        dialog.loadControls(settings);
        dialog.show();
        // An ASSERT here returns from open only, so a window that never becomes active is reported
        // but the calling test carries on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }

    // Runs edit() and plays the user's actions once the modal dialog is up.
    // Should the actions leave it open, it is cancelled so the test ends.
    bool runModal(SheetSettings &settings, const std::function<void()> &actions)
    {
        // edit() blocks in its own event loop, so the actions are queued on a zero timer and run
        // inside that loop once the dialog is active. The dialog is the timer's context, so the
        // actions do not run after it is gone.
        QTimer::singleShot(0, &dialog, [this, actions] {
            if (QTest::qWaitForWindowActive(&dialog))
                actions();
            // A dialog still shown here means the actions neither accepted nor cancelled it.
            // Rejecting it ends edit() so the test does not hang.
            if (dialog.isVisible()) {
                ADD_FAILURE() << "the dialog was left open";
                dialog.reject();
            }
        });
        // The result tells whether edit wrote to settings; the Cancel tests check that the record
        // comes back untouched when it is false.
        return dialog.edit(settings);
    }

    template <typename T>
    T *control(const char *name)
    {
        // findChild gives nullptr for a child that is absent or of another type. The failure names
        // the child, so callers that dereference the result should check it first or ASSERT on it.
        T *widget = dialog.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    NumberEdit *field(const char *name) { return control<NumberEdit>(name); }
    NumberSpin *spin(const char *fieldName)
    {
        // Each number field's spin control has the field's name followed by UD, as the control
        // list in WindowHasItsControlsAndFixedClientArea shows.
        return control<NumberSpin>((std::string(fieldName) + "UD").c_str());
    }
    QString text(const char *fieldName) { return field(fieldName)->text(); }

    // Replaces a field's whole text by typing, as after selecting it all.
    void typeInto(QLineEdit *edit, const QString &typed)
    {
        edit->setFocus();
        edit->selectAll();
        // With the whole text selected, typed keys replace it. An empty string types nothing, so
        // one Backspace deletes the selection instead.
        if (typed.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, typed);
    }
    // Clicks the middle of what the control shows (a radio button reacts to
    // its mark and caption only, not to the rest of its rectangle).
    void click(QWidget *widget)
    {
        const QSize hint = widget->sizeHint();
        // The hint covers a radio button's mark and caption. Capping it at the widget's width
        // keeps the point inside a widget narrower than its hint, and an invalid hint falls back
        // to the full width.
        const int width = hint.isValid() ? std::min(hint.width(), widget->width()) : widget->width();
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(width / 2, widget->height() / 2));
    }
    void clickTab(int index)
    {
        QTabBar *bar = control<QTabWidget>("PageControls")->tabBar();
        // Clicking the tab's centre on the bar changes the page through mouse input, as a user
        // does; TheTabTheUserLeftStaysSelected checks that a tab chosen this way stays selected.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }

    TfrmOptions dialog;
    // Answers are taken from the front, one per colour request. colourAsked and fontAsked collect
    // the starting value of every request made during the test.
    std::deque<Colour> colourAnswers;
    std::vector<Colour> colourAsked;
    std::optional<HeaderFontChoice> fontAnswer;
    std::vector<HeaderFontChoice> fontAsked;
};

// A record in fixed-image mode with a page of width by height; every other field keeps its
// SheetSettings default.
SheetSettings fixedImage(int width = 560, int height = 1340)
{
    SheetSettings s;
    s.Fixed = FixedImageSize;
    s.IWidth = width;
    s.IHeight = height;
    return s;
}

}  // namespace

TEST_F(OptionsDialog, WindowHasItsControlsAndFixedClientArea)
{
    open();
    // Minimum and maximum size are equal, so the 492 by 442 client area cannot be resized.
    EXPECT_EQ(dialog.size(), QSize(492, 442));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_FALSE(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Preferences and Settings"));

    struct Named {
        const char *name;
        const char *className;
    } const controls[] = {
        {"PageControls", "QTabWidget"},     {"btnOK", "QPushButton"},
        {"btnCancel", "QPushButton"},       {"GrHTML", "QGroupBox"},
        {"colBackgr2", "orlin::ColourSwatch"}, {"colCell2", "orlin::ColourSwatch"},
        {"colFileBackgr2", "orlin::ColourSwatch"}, {"colHeadline", "orlin::ColourSwatch"},
        {"colFN2", "orlin::ColourSwatch"},  {"colInnerBorder", "orlin::ColourSwatch"},
        {"colOuterBorder", "orlin::ColourSwatch"}, {"L42", "QLabel"},
        {"L52", "QLabel"},                  {"L72", "QLabel"},
        {"LHeadline", "QLabel"},            {"L102", "QLabel"},
        {"LInnerBorder", "QLabel"},         {"LOuterBorder", "QLabel"},
        {"E_Headline", "QLineEdit"},        {"LHeader", "QLabel"},
        {"Label3", "QLabel"},               {"btnFont", "orlin::HoverPanel"},
        {"FixedImage", "QRadioButton"},     {"FixedThumbnail", "QRadioButton"},
        {"EImageWidth", "orlin::NumberEdit"}, {"EImageWidthUD", "orlin::NumberSpin"},
        {"EImageHeight", "orlin::NumberEdit"}, {"EImageHeightUD", "orlin::NumberSpin"},
        {"ThSize", "orlin::NumberEdit"},    {"ThSizeUD", "orlin::NumberSpin"},
        {"EColumns", "orlin::NumberEdit"},  {"EColumnsUD", "orlin::NumberSpin"},
        {"ERows", "orlin::NumberEdit"},     {"ERowsUD", "orlin::NumberSpin"},
        {"LIWidth", "QLabel"},              {"LIHeight", "QLabel"},
        {"LTSize", "QLabel"},               {"LColumns", "QLabel"},
        {"LRows", "QLabel"},                {"HTMLExample", "QLabel"},
        {"RB_BMP", "QRadioButton"},         {"RB_JPEG", "QRadioButton"},
        {"RB_PNG", "QRadioButton"},         {"RB_PDF", "QRadioButton"},
        {"ScrollBar1", "QScrollBar"},       {"JQ1", "QLabel"},
        {"JQ2", "QLabel"},                  {"CB_OpenAfter", "QCheckBox"},
    };
    // className() gives the most-derived class with its namespace, so a control built as a plain
    // base widget fails here even though findChild<QWidget> still finds it. The ASSERT ends the
    // test at the first control that is absent.
    for (const Named &c : controls) {
        SCOPED_TRACE(c.name);
        const QWidget *w = control<QWidget>(c.name);
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->metaObject()->className(), c.className);
    }
    // The example label matches the 223 by 246 image that drawLiveExample produces.
    EXPECT_EQ(control<QLabel>("HTMLExample")->size(), QSize(223, 246));
    EXPECT_EQ(control<QWidget>("colCell2")->size(), QSize(41, 21));
    const QTabWidget *tabs = control<QTabWidget>("PageControls");
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Thumbnails"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Output settings"));
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(control<QGroupBox>("GrHTML")->title(), QStringLiteral(" Colors "));
    EXPECT_EQ(control<QLabel>("LTSize")->text(), QStringLiteral("Thumbnail width:"));
}

TEST_F(OptionsDialog, TextsCanBeWrittenAgain)
{
    // Each key comes back in brackets, so every label shows which message key it was filled from.
    dialog.applyTexts([](const char *key) { return QStringLiteral("[%1]").arg(QString::fromLatin1(key)); });
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("[msgSettings]"));
    EXPECT_EQ(control<QLabel>("LColumns")->text(), QStringLiteral("[msgColumns]"));
    EXPECT_EQ(control<QPushButton>("btnCancel")->text(), QStringLiteral("[btnCancel]"));
    EXPECT_EQ(control<QCheckBox>("CB_OpenAfter")->text(), QStringLiteral("[msgOpenFirstFile]"));
    EXPECT_EQ(control<QTabWidget>("PageControls")->tabText(1), QStringLiteral("[msgOutputSettings]"));
    // Not translated.
    EXPECT_EQ(control<QPushButton>("btnOK")->text(), QStringLiteral("&OK"));
    EXPECT_EQ(control<QRadioButton>("RB_BMP")->text(), QStringLiteral("BMP"));
}

TEST_F(OptionsDialog, NumberFieldsNormaliseTheirTextOnLeaving)
{
    struct Case {
        const char *field;
        const char *typed;  // through the keyboard
        const char *pasted; // through the edit's paste, as its context menu does
        const char *shown;  // after leaving the field
    } const cases[] = {
        {"EImageWidth", "9999", nullptr, "2000"},
        {"EImageWidth", "", nullptr, "50"},
        {"EImageWidth", "0070", nullptr, "70"},
        {"EImageHeight", "1a2b3", nullptr, "123"},  // letters never appear
        {"EColumns", "25", nullptr, "20"},
        {"EColumns", "1", nullptr, "2"},
        {"ERows", "123", nullptr, "12"},  // two digits at most
        {"ThSize", "7", nullptr, "50"},  // thumbnail size is editable in fixed-thumbnail mode
        {"EImageWidth", nullptr, "12a", "50"},
    };
    // Leaving the field clamps its value into range: the width's range is 50..2000 and the column
    // count's is 2..20, as 9999 becoming 2000, empty becoming 50, 25 becoming 20 and 1 becoming 2
    // show. A pasted text containing a letter ends as the minimum 50.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << " typed " << (c.typed ? c.typed : "-") << " pasted "
                                        << (c.pasted ? c.pasted : "-"));
        SheetSettings s = fixedImage();
        s.Fixed = QByteArray(c.field) == "ThSize" ? FixedThumbnailSize : FixedImageSize;
        open(s);
        NumberEdit *edit = field(c.field);
        if (c.typed) {
            typeInto(edit, QString::fromLatin1(c.typed));
        } else {
            edit->setFocus();
            edit->selectAll();
            QApplication::clipboard()->setText(QString::fromLatin1(c.pasted));
            edit->paste();
        }
        // Tab moves the focus away, which is what normalises the text. The spin's value must then
        // agree with what the field shows.
        QTest::keyClick(edit, Qt::Key_Tab);
        EXPECT_FALSE(edit->hasFocus());
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(spin(c.field)->value(), QString::fromLatin1(c.shown).toInt());
    }
}

TEST_F(OptionsDialog, NumberFieldDropsClipboardKeysEnterAndEsc)
{
    open(fixedImage());
    NumberEdit *edit = field("EImageWidth");
    edit->setFocus();
    QApplication::clipboard()->setText(QStringLiteral("77"));
    // Ctrl+V must not paste 77, and Return must neither change the text nor close the dialog, so
    // the loaded 560 remains.
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->text(), QStringLiteral("560"));
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(OptionsDialog, ValueFollowsTheTextOnlyWhileItIsAWholeNumberInRange)
{
    open(fixedImage());
    NumberEdit *edit = field("EImageWidth");
    struct Step {
        char key;
        int value;
    } const steps[] = {{'9', 560}, {'9', 99}, {'9', 999}, {'9', 999}};
    // The field starts empty. A lone 9 is below the minimum 50, so the value keeps 560. 99 and 999
    // are in range and are taken. 9999 is above 2000, so the value keeps 999 while the text shows
    // 9999 until the field is left.
    typeInto(edit, QString());
    for (const Step &step : steps) {
        QTest::keyClick(edit, step.key);
        EXPECT_EQ(spin("EImageWidth")->value(), step.value) << edit->text().toStdString();
    }
    EXPECT_EQ(edit->text(), QStringLiteral("9999"));
}

TEST_F(OptionsDialog, SpinArrowsAndKeysStepByOneWithoutWrapping)
{
    enum Action { UpArrow, DownArrow, UpKey, DownKey };
    struct Case {
        const char *start;
        Action action;
        const char *shown;
    } const cases[] = {
        {"999", UpArrow, "1000"}, {"2000", UpArrow, "2000"}, {"50", DownArrow, "50"},
        {"1999", UpKey, "2000"},  {"2000", UpKey, "2000"},   {"51", DownKey, "50"},
        {"50", DownKey, "50"},    {"9999", UpKey, "1000"},  // from the last in-range value, 999
    };
    // Steps start from the last in-range value and stop at the ends of the range, 50 and 2000.
    // After an arrow click the focus must still be in the edit, and leaving with Tab must not
    // alter the stepped text.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " action " << c.action);
        open(fixedImage());
        NumberEdit *edit = field("EImageWidth");
        typeInto(edit, QString::fromLatin1(c.start));
        switch (c.action) {
        case UpArrow: click(spin("EImageWidth")->upButton()); break;
        case DownArrow: click(spin("EImageWidth")->downButton()); break;
        case UpKey: QTest::keyClick(edit, Qt::Key_Up); break;
        case DownKey: QTest::keyClick(edit, Qt::Key_Down); break;
        }
        EXPECT_TRUE(edit->hasFocus());
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown));
        QTest::keyClick(edit, Qt::Key_Tab);
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(spin("EImageWidth")->value(), QString::fromLatin1(c.shown).toInt());
    }
}

TEST_F(OptionsDialog, SizingModeCouplingShowsDerivedSizesAndUsesOnlyInRangeValues)
{
    // The default header (Arial 12 bold) is 19 pixels high: HeaderBand 29.
    ASSERT_EQ(textHeight(headerFont(SheetSettings(), logicalDpi())), 19);
    struct Case {
        const char *name;
        int fixed, columns, rows, maxTh, width, height;
        const char *widthShown, *heightShown, *thShown;
        int exampleTh;  // the cell size the example is drawn with
        int committedTh, committedWidth, committedHeight;
    } const cases[] = {
        {"fixed thumbnail", 2, 5, 10, 150, 560, 1340, "810", "1839", "150", 150, 150, 810, 1839},
        {"fixed image", 1, 5, 10, 150, 560, 1340, "560", "1340", "100", 100, 100, 560, 1340},
        // b = Round(1901 / 2) = 950, above the range: shown, never used.
        {"fixed image 950", 1, 2, 2, 150, 2000, 2000, "2000", "2000", "950", 150, 150, 2000, 2000},
        {"fixed thumbnail too wide", 2, 20, 10, 800, 560, 1340, "16210", "8339", "800", 800, 800, 560, 1340},
    };
    // The shown sizes follow width = columns × (th + 10) + 10 and height = rows × (th + 30) + band
    // + 10, with band 29: 5 × 160 + 10 = 810 and 10 × 180 + 39 = 1839. Fixed-image mode inverts
    // these with half-even rounding: (560 - 60) / 5 = 100 and (1340 - 339) / 10 = 100.1 both give
    // 100.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SheetSettings s;
        s.Fixed = c.fixed;
        s.ColumnsNr = c.columns;
        s.RowsNr = c.rows;
        s.MaxTh = c.maxTh;
        s.IWidth = c.width;
        s.IHeight = c.height;
        open(s);
        EXPECT_EQ(text("EImageWidth"), QString::fromLatin1(c.widthShown));
        EXPECT_EQ(text("EImageHeight"), QString::fromLatin1(c.heightShown));
        EXPECT_EQ(text("ThSize"), QString::fromLatin1(c.thShown));
        // The sizing mode enables one side of the coupling only: the page fields in fixed-image
        // mode, the side field in fixed-thumbnail mode.
        const bool thumbnailFixed = c.fixed == FixedThumbnailSize;
        for (const char *name : {"EImageWidth", "EImageWidthUD", "EImageHeight", "EImageHeightUD"})
            EXPECT_EQ(control<QWidget>(name)->isEnabled(), !thumbnailFixed) << name;
        for (const char *name : {"ThSize", "ThSizeUD"})
            EXPECT_EQ(control<QWidget>(name)->isEnabled(), thumbnailFixed) << name;

        // The example's cell starts at x0 = (223 - th) div 2 on row 29 in
        // the outer-border colour (white by default).
        const int x0 = (223 - c.exampleTh) / 2;
        // For the 800 side x0 is negative and lies off the image, so the pixel is not checked
        // there. The 950 case draws with 150, the side that is kept. The background pixel just
        // left of x0 shows that the cell starts exactly there.
        if (x0 >= 0) {
            EXPECT_EQ(dialog.exampleImage().pixel(x0, 29), toQRgb(s.OuterBorder));
            EXPECT_EQ(dialog.exampleImage().pixel(x0 - 1, 29), toQRgb(s.BckgrCol));
        }

        // A derived value is committed only when it is in range, so the 950 side and the 16210 by
        // 8339 page are shown while the fields keep the record's 150 and 560 by 1340.
        SheetSettings out;
        dialog.storeControls(out);
        EXPECT_EQ(out.MaxTh, c.committedTh);
        EXPECT_EQ(out.IWidth, c.committedWidth);
        EXPECT_EQ(out.IHeight, c.committedHeight);
    }
}

TEST_F(OptionsDialog, RedrawsOnEveryChangeThatShapesTheExampleAndNestsOnce)
{
    struct Case {
        const char *name;
        std::function<void()> act;
        int drawings;
    };
    const Case cases[] = {
        // A new row count changes the derived height: one nested pass.
        {"rows typed", [&] { typeInto(field("ERows"), QStringLiteral("8")); }, 2},
        {"columns typed", [&] { typeInto(field("EColumns"), QStringLiteral("4")); }, 2},
        {"thumbnail size stepped", [&] { click(spin("ThSize")->upButton()); }, 3},
        {"header typed", [&] { QTest::keyClick(control<QLineEdit>("E_Headline"), Qt::Key_X); }, 1},
        {"fixed image clicked", [&] { click(control<QRadioButton>("FixedImage")); }, 1},
        {"colour confirmed",
         [&] {
             // One answer for the single swatch click.
             colourAnswers = {0x123456};
             click(control<QWidget>("colCell2"));
         },
         1},
        {"colour cancelled", [&] { click(control<QWidget>("colCell2")); }, 0},
        {"font confirmed",
         [&] {
             // The loaded choice with italic switched on, so the confirmed font differs from the
             // current one.
             fontAnswer = dialog.headerFontChoice();
             fontAnswer->italic = true;
             click(control<QWidget>("btnFont"));
         },
         1},
        {"font cancelled", [&] { click(control<QWidget>("btnFont")); }, 0},
        {"BMP clicked", [&] { click(control<QRadioButton>("RB_BMP")); }, 0},
        {"quality moved", [&] { control<QScrollBar>("ScrollBar1")->triggerAction(QScrollBar::SliderSingleStepAdd); }, 0},
        {"open-after clicked", [&] { click(control<QCheckBox>("CB_OpenAfter")); }, 0},
    };
    // Each case starts from freshly loaded defaults with no queued answers. The spy is made after
    // open, so the drawing done while loading is not counted. Cancelled choices and output-tab
    // changes must not redraw.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        colourAnswers.clear();
        fontAnswer.reset();
        open();
        QSignalSpy drawn(&dialog, &TfrmOptions::exampleDrawn);
        c.act();
        EXPECT_EQ(drawn.count(), c.drawings);
    }
}

TEST_F(OptionsDialog, ColourChoiceAndFontChoiceShareTheHeadlineColour)
{
    open();
    // A cancelled choice changes nothing.
    click(control<QWidget>("colBackgr2"));
    ASSERT_EQ(colourAsked.size(), 1u);
    // The chooser is opened with the swatch's current colour, and cancelling leaves that colour in
    // place.
    EXPECT_EQ(colourAsked[0], SheetSettings().BckgrCol);
    EXPECT_EQ(control<ColourSwatch>("colBackgr2")->colour(), SheetSettings().BckgrCol);

    colourAnswers = {0x0000FF};
    click(control<QWidget>("colHeadline"));
    EXPECT_EQ(control<ColourSwatch>("colHeadline")->colour(), 0x0000FFu);
    EXPECT_EQ(dialog.headerFontChoice().colour, 0x0000FFu);

    // Choosing the headline colour also set the header font choice's colour, so the font chooser
    // below is opened with blue.
    HeaderFontChoice chosen = dialog.headerFontChoice();
    chosen.colour = 0x00FF00;
    fontAnswer = chosen;
    click(control<QWidget>("btnFont"));
    ASSERT_EQ(fontAsked.size(), 1u);
    // The colour chosen in the font chooser then flows back into the headline swatch, and
    // storeControls commits it as FntCol.
    EXPECT_EQ(fontAsked[0].colour, 0x0000FFu);
    EXPECT_EQ(control<ColourSwatch>("colHeadline")->colour(), 0x00FF00u);

    SheetSettings out;
    dialog.storeControls(out);
    EXPECT_EQ(out.FntCol, 0x00FF00u);
}

TEST_F(OptionsDialog, PanelsAreReachedWithTabAndPressedWithSpaceOrEnter)
{
    open();
    auto *swatch = control<ColourSwatch>("colCell2");
    auto *font = control<QWidget>("btnFont");
    // Tab goes from swatch to swatch in the order they stand.
    swatch->setFocus();
    QTest::keyClick(swatch, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), control<QWidget>("colFileBackgr2"));

    // Space, Return and the keypad's Enter each press both panels once. With no answers queued,
    // every request is cancelled, so nothing changes between keys.
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key);
        const size_t colours = colourAsked.size(), fonts = fontAsked.size();
        swatch->setFocus();
        QTest::keyClick(swatch, key);
        EXPECT_EQ(colourAsked.size(), colours + 1);
        font->setFocus();
        QTest::keyClick(font, key);
        EXPECT_EQ(fontAsked.size(), fonts + 1);
        EXPECT_TRUE(dialog.isVisible());  // Enter on a panel does not close the dialog
    }

    // A screen reader hears the colour's label and the colour.
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(swatch);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Button);
    EXPECT_EQ(a->text(QAccessible::Name), englishText("msgThumbnailBackground"));
    // The description is the current colour in upper-case #RRGGBB form and follows setColour.
    swatch->setColour(colourFromRgb(0x12, 0xAB, 0xEF));
    EXPECT_EQ(a->text(QAccessible::Description), QStringLiteral("#12ABEF"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(font)->text(QAccessible::Name), englishText("msgFont"));
}

TEST_F(OptionsDialog, PanelsShowASunkenFrameWhileTheMouseIsOverThem)
{
    open();
    for (const char *name : {"colOuterBorder", "btnFont"}) {
        SCOPED_TRACE(name);
        auto *panel = control<QFrame>(name);
        EXPECT_EQ(panel->frameShadow(), QFrame::Raised);
        // The events are sent straight to the panel without moving the mouse. The frame must turn
        // sunken on entering and raised again on leaving.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), panel->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(panel, &enter);
        EXPECT_EQ(panel->frameShadow(), QFrame::Sunken);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(panel, &leave);
        EXPECT_EQ(panel->frameShadow(), QFrame::Raised);
    }
}

TEST_F(OptionsDialog, BmpDisablesTheQualityControls)
{
    open();
    QScrollBar *quality = control<QScrollBar>("ScrollBar1");
    const QList<QWidget *> qualityControls{quality, control<QWidget>("JQ1"), control<QWidget>("JQ2")};
    // The scroll bar's range is 1..100, and 90 is the default quality shown next to it.
    EXPECT_EQ(control<QLabel>("JQ2")->text(), QStringLiteral("90"));
    EXPECT_EQ(quality->minimum(), 1);
    EXPECT_EQ(quality->maximum(), 100);
    // The output tab is made current before the scroll bar takes focus, and one Right press steps
    // the quality from 90 to 91.
    clickTab(1);
    quality->setFocus();
    QTest::keyClick(quality, Qt::Key_Right);
    EXPECT_EQ(control<QLabel>("JQ2")->text(), QStringLiteral("91"));

    click(control<QRadioButton>("RB_BMP"));
    for (const QWidget *w : qualityControls)
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // Disabled quality controls keep their value, so storeControls still commits 91 alongside BMP.
    SheetSettings out;
    dialog.storeControls(out);
    EXPECT_EQ(out.OutputFormat, int(OutputBmp));
    EXPECT_EQ(out.JPEG_Q, 91);

    click(control<QRadioButton>("RB_JPEG"));
    for (const QWidget *w : qualityControls)
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();

    // Loading a BMP record disables the quality controls as well, not only a click on BMP.
    SheetSettings bmp;
    bmp.OutputFormat = OutputBmp;
    open(bmp);
    EXPECT_TRUE(control<QRadioButton>("RB_BMP")->isChecked());
    for (const QWidget *w : qualityControls)
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
}

TEST_F(OptionsDialog, EveryFormatRoundTripsAndTheQualityServesJpegAndPdf)
{
    const struct {
        const char *button;
        int format;
        bool quality;  // a PDF holds its thumbnails as JPEG
    } cases[] = {
        {"RB_BMP", OutputBmp, false},
        {"RB_JPEG", OutputJpeg, true},
        {"RB_PNG", OutputPng, false},
        {"RB_PDF", OutputPdf, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        const QList<QWidget *> qualityControls{control<QWidget>("ScrollBar1"), control<QWidget>("JQ1"),
                                               control<QWidget>("JQ2")};
        SheetSettings other;
        // Each case starts from another format, so the click is a real change: PDF before BMP, and
        // BMP before each of the others.
        other.OutputFormat = c.format == OutputBmp ? OutputPdf : OutputBmp;
        open(other);
        clickTab(1);
        click(control<QRadioButton>(c.button));
        for (const QWidget *w : qualityControls)
            EXPECT_EQ(w->isEnabled(), c.quality) << w->objectName().toStdString();
        SheetSettings out;
        dialog.storeControls(out);
        EXPECT_EQ(out.OutputFormat, c.format);

        SheetSettings in;
        in.OutputFormat = c.format;
        open(in);
        EXPECT_TRUE(control<QRadioButton>(c.button)->isChecked());
        // Each caption is the button's name without its RB_ prefix.
        EXPECT_EQ(control<QRadioButton>(c.button)->text(), QString::fromLatin1(c.button).mid(3));
        for (const QWidget *w : qualityControls)
            EXPECT_EQ(w->isEnabled(), c.quality) << w->objectName().toStdString();
        // The dialog is hidden so that the next case's open shows it again and waits for it to
        // become active.
        dialog.reject();
    }
}

TEST_F(OptionsDialog, EnterPressesOnlyTheFocusedButton)
{
    open();
    for (const char *name : {"btnOK", "btnCancel"}) {
        // Neither button is default or auto-default, so Return reaches only the focused widget: in
        // the headline or a number field it does nothing, and on OK it accepts.
        EXPECT_FALSE(control<QPushButton>(name)->isDefault()) << name;
        EXPECT_FALSE(control<QPushButton>(name)->autoDefault()) << name;
    }
    for (const char *name : {"E_Headline", "ERows"}) {
        control<QWidget>(name)->setFocus();
        QTest::keyClick(control<QWidget>(name), Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible()) << name;
    }
    QPushButton *ok = control<QPushButton>("btnOK");
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(OptionsDialog, TheTabTheUserLeftStaysSelected)
{
    open();
    clickTab(1);
    // Neither reject nor loadControls resets the current tab, so the reopened dialog still shows
    // the output tab.
    dialog.reject();
    open();
    EXPECT_EQ(control<QTabWidget>("PageControls")->currentIndex(), 1);
}

TEST_F(OptionsDialog, EscClosesAsCancelFromAnyControl)
{
    for (const char *name : {"ThSize", "E_Headline", "RB_JPEG"}) {
        SCOPED_TRACE(name);
        const SheetSettings before;
        SheetSettings s = before;
        QString leftText;
        const bool ok = runModal(s, [&] {
            auto *target = control<QWidget>(name);
            // The radio button lives on the output tab, which is made current first so that it can
            // take focus.
            if (QByteArray(name) == "RB_JPEG")
                clickTab(1);
            target->setFocus();
            // The text fields get 77 typed before Esc, so the test can see that Esc adds nothing
            // to the field while the record still comes back unchanged.
            if (auto *edit = qobject_cast<QLineEdit *>(target))
                typeInto(edit, QStringLiteral("77"));
            QTest::keyClick(target, Qt::Key_Escape);
            if (auto *edit = qobject_cast<QLineEdit *>(target))
                leftText = edit->text();
        });
        EXPECT_FALSE(ok);
        EXPECT_EQ(s, before);
        if (QByteArray(name) != "RB_JPEG") {
            EXPECT_EQ(leftText, QStringLiteral("77"));  // the Esc itself typed nothing
        }
    }
}

TEST_F(OptionsDialog, CancelAfterChangesLeavesTheSettingsAndReopeningShowsThem)
{
    SheetSettings before;
    before.MaxTh = 120;
    SheetSettings s = before;
    const bool ok = runModal(s, [&] {
        typeInto(field("ThSize"), QStringLiteral("300"));
        typeInto(field("EColumns"), QStringLiteral("3"));
        typeInto(control<QLineEdit>("E_Headline"), QStringLiteral("Other"));
        // Two answers for the two colour clicks, taken in click order.
        colourAnswers = {0x111111, 0x222222};
        click(control<QWidget>("colCell2"));
        click(control<QWidget>("colHeadline"));
        // The choice is given positionally; the last four flags are bold, italic, underline and
        // strike-out, in the order OkCommitsEveryFieldTheUserChanged checks them.
        fontAnswer = HeaderFontChoice{QStringLiteral("DejaVu Serif"), 20, 0x333333, false, true, true, true};
        click(control<QWidget>("btnFont"));
        click(control<QRadioButton>("FixedImage"));
        clickTab(1);
        click(control<QRadioButton>("RB_BMP"));
        click(control<QCheckBox>("CB_OpenAfter"));
        click(control<QPushButton>("btnCancel"));
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(s, before);

    // Reopening shows the settings and an example drawn for them.
    TfrmOptions fresh;
    fresh.loadControls(before);
    // edit loads s into the same dialog again, and every change made before the cancel must be
    // gone.
    runModal(s, [&] {
        EXPECT_EQ(text("ThSize"), QStringLiteral("120"));
        EXPECT_EQ(text("EColumns"), QStringLiteral("5"));
        EXPECT_TRUE(control<QRadioButton>("FixedThumbnail")->isChecked());
        EXPECT_TRUE(control<QRadioButton>("RB_JPEG")->isChecked());
        EXPECT_TRUE(dialog.exampleImage() == fresh.exampleImage());
        click(control<QPushButton>("btnCancel"));
    });
    EXPECT_EQ(s, before);
}

TEST_F(OptionsDialog, OkCommitsEveryFieldTheUserChanged)
{
    SheetSettings s;
    const HeaderFontChoice font{QStringLiteral("DejaVu Serif"), 14, 0x00AA55, false, true, true, true};
    const bool ok = runModal(s, [&] {
        // Seven colours for the seven swatches, taken in the order the loop clicks them.
        colourAnswers = {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112, 0x131415};
        for (const char *name :
             {"colBackgr2", "colCell2", "colFileBackgr2", "colFN2", "colInnerBorder", "colOuterBorder", "colHeadline"})
            click(control<QWidget>(name));
        fontAnswer = font;  // its colour then recolours the headline swatch
        click(control<QWidget>("btnFont"));
        typeInto(control<QLineEdit>("E_Headline"), QStringLiteral("Album $n, $p/$t"));
        typeInto(field("EColumns"), QStringLiteral("4"));
        typeInto(field("ERows"), QStringLiteral("3"));
        // The side is typed while fixed-thumbnail mode is still on. Once fixed image is clicked
        // the page decides, so the committed MaxTh is the derived one, not 120.
        typeInto(field("ThSize"), QStringLiteral("120"));
        click(control<QRadioButton>("FixedImage"));
        typeInto(field("EImageWidth"), QStringLiteral("700"));
        typeInto(field("EImageHeight"), QStringLiteral("900"));
        clickTab(1);
        QScrollBar *quality = control<QScrollBar>("ScrollBar1");
        quality->setFocus();
        // Three Left presses bring the quality from its default 90 down to 87.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(quality, Qt::Key_Left);
        click(control<QRadioButton>("RB_BMP"));
        // One click turns OpenAfter from its default to false, so the default must be true.
        click(control<QCheckBox>("CB_OpenAfter"));
        click(control<QPushButton>("btnOK"));
    });
    ASSERT_TRUE(ok);

    SheetSettings expected;
    expected.BckgrCol = 0x010203;
    expected.CellCol = 0x040506;
    expected.FNBckgrCol = 0x070809;
    expected.FNCol = 0x0A0B0C;
    expected.InnerBorder = 0x0D0E0F;
    expected.OuterBorder = 0x101112;
    expected.FntName = font.face;
    expected.FntSize = font.points;
    expected.FntCol = font.colour;
    expected.FntBold = false;
    expected.FntItalic = expected.FntUnderLine = expected.FntStrikeOut = true;
    expected.Headline = QStringLiteral("Album $n, $p/$t");
    expected.ColumnsNr = 4;
    expected.RowsNr = 3;
    expected.Fixed = FixedImageSize;
    expected.IWidth = 700;
    expected.IHeight = 900;
    // In fixed-image mode the cell side is derived from the page.
    const int band = textHeight(headerFont(expected, logicalDpi())) + 10;
    // The side is the smaller of the two page ratios. For the width, 650 / 4 = 162.5 rounds
    // half-even to 162.
    expected.MaxTh = int(std::min(roundHalfEvenRatio(700 - 40 - 10, 4), roundHalfEvenRatio(900 - 90 - band - 10, 3)));
    expected.JPEG_Q = 87;
    expected.OutputFormat = OutputBmp;
    expected.OpenAfter = false;
    EXPECT_EQ(s, expected);
}

TEST_F(OptionsDialog, OkHandsBackAnUnchangedRecordExactly)
{
    SheetSettings record;
    record.InnerBorder = 0x102030;
    record.OuterBorder = 0x405060;
    record.BckgrCol = 0x708090;
    record.CellCol = 0xA0B0C0;
    record.FntCol = 0xD0E0F0;
    record.FNCol = 0x010101;
    record.FNBckgrCol = 0x020202;
    record.Fixed = FixedImageSize;
    record.ColumnsNr = 3;
    record.RowsNr = 4;
    record.IWidth = 1000;
    record.IHeight = 1500;
    record.Headline = QStringLiteral("Holiday $p");
    // A face that is not installed must come back under its own name, not under that of a
    // substitute font.
    record.FntName = QStringLiteral("Some Face Not Installed");
    record.FntSize = 16;
    record.FntBold = false;
    record.FntItalic = true;
    record.FntUnderLine = true;
    record.FntStrikeOut = true;
    record.OutputFormat = OutputBmp;
    record.JPEG_Q = 42;
    record.OpenAfter = false;
    // A consistent record: in fixed-image mode the cell side is the derived one.
    const int band = textHeight(headerFont(record, logicalDpi())) + 10;
    // For the width, 1000 - 30 - 10 = 960 over 3 columns gives 320. The height side depends on the
    // band measured for this font, and the smaller of the two is taken.
    record.MaxTh = int(std::min(roundHalfEvenRatio(1000 - 30 - 10, 3), roundHalfEvenRatio(1500 - 120 - band - 10, 4)));

    SheetSettings s = record;
    EXPECT_TRUE(runModal(s, [&] { click(control<QPushButton>("btnOK")); }));
    EXPECT_EQ(s, record);
}

TEST_F(OptionsDialog, OkByMouseNormalisesTheFocusedFieldButItsAccessKeyDoesNot)
{
    struct Case {
        bool byMouse;
        int committed;
    } const cases[] = {{true, 2000}, {false, 999}};
    // Clicking OK takes the focus off the field first, so leaving clamps 9999 to 2000 before the
    // commit. The access key accepts with the focus still in the field, so the last in-range
    // value, 999, is committed.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.byMouse ? "mouse" : "Alt+O");
        SheetSettings s = fixedImage();
        const bool ok = runModal(s, [&] {
            typeInto(field("EImageWidth"), QStringLiteral("9999"));
            if (c.byMouse) {
                click(control<QPushButton>("btnOK"));
            } else {
                QTest::keyClick(field("EImageWidth"), Qt::Key_O, Qt::AltModifier);
                // The test waits until the dialog has hidden before the actions end, so runModal
                // does not cancel it.
                EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }));
            }
        });
        EXPECT_TRUE(ok);
        EXPECT_EQ(s.IWidth, c.committed);
    }
}

TEST_F(OptionsDialog, TextsThatLookLikeMarkupAreShownAsWritten)
{
    dialog.applyTexts([](const char *key) {
        return QString::fromLatin1(key) == QLatin1String("msgRows") ? QStringLiteral("<b>Rows</b>") : englishText(key);
    });
    auto *rows = dialog.findChild<QLabel *>(QStringLiteral("LRows"));
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->text(), QStringLiteral("<b>Rows</b>"));
    // Plain text format keeps the tags as characters instead of rendering them as bold text.
    EXPECT_EQ(rows->textFormat(), Qt::PlainText);
    // Puts the English texts back on the dialog.
    dialog.applyTexts(englishText);
}
