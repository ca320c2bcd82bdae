#pragma once

#include "settings/SheetSettings.h"

#include <QDialog>
#include <QImage>

#include <functional>
#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTabWidget;

namespace orlin {

class ColourSwatch;
class HoverPanel;
class NumberEdit;
class NumberSpin;

// The header font while the dialog is open: face, size in points, colour and
// the four style flags. The font dialog holds it; colHeadline mirrors its
// colour.
struct HeaderFontChoice {
    QString face;
    int points = 12;
    Colour colour = 0xFFFFFF;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;

    bool operator==(const HeaderFontChoice &) const = default;
};

// The options dialog: edits a copy of the sheet settings in its own
// controls, draws a live example of one cell, and hands the values back
// only when closed with OK. Created once at start, hidden between uses.
// Controls carry object names after their roles (colBackgr2, ThSize,
// ThSizeUD, RB_BMP, ...); handlers are named after the controls they serve.
class TfrmOptions : public QDialog {
    Q_OBJECT
public:
    // The standard dialogs, replaceable so that tests need no person.
    using ColourChooser = std::function<std::optional<Colour>(QWidget *parent, Colour initial)>;
    using FontChooser =
        std::function<std::optional<HeaderFontChoice>(QWidget *parent, const HeaderFontChoice &initial)>;
    using TextSource = std::function<QString(const char *key)>;

    explicit TfrmOptions(QWidget *parent = nullptr);

    // Copies settings into the controls, shows the dialog modally and, on
    // OK, copies the controls back into settings. Returns true on OK;
    // Cancel (or Esc, or the close box) leaves settings untouched.
    bool edit(SheetSettings &settings);

    // The two halves of edit(): every control from settings, then one
    // drawing of the example; and every field from the controls.
    void loadControls(const SheetSettings &settings);
    void storeControls(SheetSettings &settings) const;

    // Writes every text of the dialog that follows the language. May run
    // again at any time.
    void applyTexts(const TextSource &text);

    void setColourChooser(ColourChooser chooser) { chooseColour_ = std::move(chooser); }
    void setFontChooser(FontChooser chooser) { chooseFont_ = std::move(chooser); }

    const HeaderFontChoice &headerFontChoice() const { return font_; }
    // The example as last drawn, kExampleWidth x kExampleHeight.
    const QImage &exampleImage() const { return example_; }

    // Draws the example from the controls, then derives the sizes of the
    // sizing mode. Writing a derived size raises the field's change handler
    // and so one nested pass, which finds nothing new to write.
    void DrawTExample();
    // Normalises a number field's text when the focus leaves it: empty or
    // not a number gives the minimum, a number outside the range the
    // nearest bound.
    void EditCheck(NumberEdit *field);
    void colBackgrClick(ColourSwatch *swatch);
    void btnFontClick();
    void ScrollBar1Change();
    void RB_BMPClick();

    // The standard font dialog: scalable faces only, with the underline and
    // strike-out effects. It offers no colour, so the colour passes through.
    static std::optional<HeaderFontChoice> standardFontDialog(QWidget *parent, const HeaderFontChoice &initial);

signals:
    // After each drawing of the example.
    void exampleDrawn();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildThumbnailsTab(QWidget *page);
    void buildOutputTab(QWidget *page);
    NumberEdit *addNumberField(QWidget *parent, const char *name, const char *labelName, IntRange range,
                               int longestTyped, QLabel *&label, const QRect &labelGeometry);
    NumberSpin *spinOf(const NumberEdit *field) const;
    // The radio button of an OutputFormat value; null for a value it has none for.
    QRadioButton *formatButton(int outputFormat) const;
    void applySizingCoupling(int headerBand);
    // The quality figure is blue, as readable on the window's colour.
    void showQualityInBlue();
    // Every character typed in the dialog passes here before the control
    // sees it. Returns true when the key was used up.
    bool FormKeyPress(QObject *target, const QKeyEvent *event);

    ColourChooser chooseColour_;
    FontChooser chooseFont_;
    HeaderFontChoice font_;  // FontDialog1's font
    QImage sampleImage_;     // the hidden sample photograph
    QImage example_;
    bool loading_ = false;

    QTabWidget *PageControls = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    QGroupBox *GrHTML = nullptr;
    ColourSwatch *colBackgr2 = nullptr;
    ColourSwatch *colCell2 = nullptr;
    ColourSwatch *colFileBackgr2 = nullptr;
    ColourSwatch *colHeadline = nullptr;
    ColourSwatch *colFN2 = nullptr;
    ColourSwatch *colInnerBorder = nullptr;
    ColourSwatch *colOuterBorder = nullptr;
    QLabel *L42 = nullptr;
    QLabel *L52 = nullptr;
    QLabel *L72 = nullptr;
    QLabel *LHeadline = nullptr;
    QLabel *L102 = nullptr;
    QLabel *LInnerBorder = nullptr;
    QLabel *LOuterBorder = nullptr;
    QLabel *LHeader = nullptr;
    QLineEdit *E_Headline = nullptr;
    QLabel *Label3 = nullptr;
    HoverPanel *btnFont = nullptr;
    QRadioButton *FixedImage = nullptr;
    QRadioButton *FixedThumbnail = nullptr;
    NumberEdit *EImageWidth = nullptr;
    NumberEdit *EImageHeight = nullptr;
    NumberEdit *ThSize = nullptr;
    NumberEdit *EColumns = nullptr;
    NumberEdit *ERows = nullptr;
    QLabel *LIWidth = nullptr;
    QLabel *LIHeight = nullptr;
    QLabel *LTSize = nullptr;
    QLabel *LColumns = nullptr;
    QLabel *LRows = nullptr;
    QLabel *HTMLExample = nullptr;

    QRadioButton *RB_BMP = nullptr;
    QRadioButton *RB_JPEG = nullptr;
    QRadioButton *RB_PNG = nullptr;
    QRadioButton *RB_PDF = nullptr;
    QLabel *JQ1 = nullptr;
    QScrollBar *ScrollBar1 = nullptr;
    QLabel *JQ2 = nullptr;
    QCheckBox *CB_OpenAfter = nullptr;
};

}  // namespace orlin
