/*
 * Builds the options dialog's widgets at fixed pixel positions, joins them to the handlers in
 * TfrmOptions.cpp and writes their language-dependent texts. The constructor fills both tabs, adds
 * OK and Cancel, then installs the dialog as event filter on every child widget existing at that
 * moment, so all controls must be made before that step. Number fields come from addNumberField,
 * which makes each spin control right after its edit, before buildThumbnailsTab connects the
 * edits' textChanged to DrawTExample; that order lets the spin values follow the text first.
 * applyTexts can run again later to switch language.
 */
#include "TfrmOptions.h"

#include "ColourSwatch.h"
#include "LiveExample.h"
#include "NumberField.h"
#include "ReadableColour.h"
#include "SampleLandscape.h"
#include "localization/MessageTable.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>

// The options dialog's controls: building them, joining them to their
// handlers, and writing their texts. What the controls do is in
// TfrmOptions.cpp.

namespace orlin {

namespace {

// The tab widget at (8, 8) sized 476 x 394 leaves an 8-pixel margin on the right (8 + 476 = 484 of
// 492), and the buttons ending at 409 + 25 = 434 leave 8 at the bottom.
constexpr QSize kClientSize{492, 442};

// Geometry of the swatch column on the first tab.
constexpr int kSwatchTop = 22;
// Seven rows start at 22, 48, ... up to 178, above the header row at 208.
constexpr int kSwatchStep = 26;
constexpr int kSwatchLabelWidth = 162;

// Object names matter: spinOf finds a spin control by its edit's name plus "UD".
QLabel *makeLabel(QWidget *parent, const char *name, const QRect &geometry,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    label->setAlignment(alignment);
    return label;
}

template <typename Button> Button *makeButton(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *button = new Button(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    return button;
}

}  // namespace

// The customise hint with only title and close box leaves out minimise and maximise. The sample
// photograph is painted once here and reused by every drawing of the example.
TfrmOptions::TfrmOptions(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      chooseColour_(chooseStandardColour),
      chooseFont_(standardFontDialog),
      sampleImage_(sampleLandscape())
{
    setObjectName(QStringLiteral("TfrmOptions"));
    setFixedSize(kClientSize);

    PageControls = new QTabWidget(this);
    PageControls->setObjectName(QStringLiteral("PageControls"));
    PageControls->setGeometry(8, 8, 476, 394);
    // The pages start without a parent; addTab makes them children of the tab widget, so
    // findChildren below reaches their controls.
    auto *thumbnailsPage = new QWidget;
    auto *outputPage = new QWidget;
    PageControls->addTab(thumbnailsPage, QString());
    PageControls->addTab(outputPage, QString());
    buildThumbnailsTab(thumbnailsPage);
    buildOutputTab(outputPage);
    PageControls->setCurrentIndex(0);

    btnOK = makeButton<QPushButton>(this, "btnOK", QRect(328, 409, 75, 25));
    btnCancel = makeButton<QPushButton>(this, "btnCancel", QRect(409, 409, 75, 25));
    // Only OK's text is fixed; Cancel's follows the language in applyTexts.
    btnOK->setText(QStringLiteral("&OK"));
    // Neither is the default button: Enter presses a button only while that
    // button has the focus (see FormKeyPress).
    for (QPushButton *button : {btnOK, btnCancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // accept and reject end the exec() that edit() waits on.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Key preview: the dialog sees every key before the focused control.
    const QList<QWidget *> children = findChildren<QWidget *>();
    // Only widgets existing now get the filter; a control added later would bypass FormKeyPress.
    for (QWidget *child : children)
        child->installEventFilter(this);

    // English until the owner calls applyTexts with another source.
    applyTexts(englishText);
}

void TfrmOptions::buildThumbnailsTab(QWidget *page)
{
    GrHTML = new QGroupBox(page);
    GrHTML->setObjectName(QStringLiteral("GrHTML"));
    GrHTML->setGeometry(4, 4, 462, 356);

    // The fields are references to the member pointers, so the loop below assigns the members
    // themselves.
    struct SwatchRow {
        ColourSwatch *&swatch;
        QLabel *&label;
        const char *swatchName;
        const char *labelName;
    };
    const SwatchRow rows[] = {
        {colBackgr2, L42, "colBackgr2", "L42"},
        {colCell2, L52, "colCell2", "L52"},
        {colFileBackgr2, L72, "colFileBackgr2", "L72"},
        {colHeadline, LHeadline, "colHeadline", "LHeadline"},
        {colFN2, L102, "colFN2", "L102"},
        {colInnerBorder, LInnerBorder, "colInnerBorder", "LInnerBorder"},
        {colOuterBorder, LOuterBorder, "colOuterBorder", "LOuterBorder"},
    };
    int y = kSwatchTop;
    for (const SwatchRow &row : rows) {
        // The label spans x 8 to 169, right-aligned against the swatch placed 4 pixels further at
        // x 174.
        row.label = makeLabel(GrHTML, row.labelName, QRect(8, y, kSwatchLabelWidth, ColourSwatch::kSize.height()),
                              Qt::AlignRight | Qt::AlignVCenter);
        row.swatch = new ColourSwatch(QString::fromLatin1(row.swatchName), GrHTML);
        row.swatch->move(8 + kSwatchLabelWidth + 4, y);
        // The buddy lets the label's access key move the focus to the swatch.
        row.label->setBuddy(row.swatch);
        ColourSwatch *swatch = row.swatch;
        // One handler serves all seven swatches; the captured pointer tells it which, and it
        // updates the font colour when it is colHeadline.
        connect(swatch, &ColourSwatch::clicked, this, [this, swatch] { colBackgrClick(swatch); });
        y += kSwatchStep;
    }

    // Right of the swatch column, sized exactly to the example image.
    HTMLExample =
        makeLabel(GrHTML, "HTMLExample", QRect(226, 18, kExampleWidth, kExampleHeight), Qt::AlignLeft | Qt::AlignTop);

    LHeader = makeLabel(GrHTML, "LHeader", QRect(8, 208, 50, 21));
    E_Headline = new QLineEdit(GrHTML);
    E_Headline->setObjectName(QStringLiteral("E_Headline"));
    E_Headline->setGeometry(60, 208, 160, 21);
    LHeader->setBuddy(E_Headline);
    Label3 = makeLabel(GrHTML, "Label3", QRect(8, 232, 152, 30), Qt::AlignLeft | Qt::AlignTop);
    Label3->setWordWrap(true);
    btnFont = new HoverPanel(QStringLiteral("btnFont"), GrHTML);
    btnFont->setGeometry(166, 235, 54, 23);
    connect(btnFont, &HoverPanel::clicked, this, &TfrmOptions::btnFontClick);

    // Sizing mode on the left; each mode's fields in the rows beside it.
    FixedImage = makeButton<QRadioButton>(GrHTML, "FixedImage", QRect(8, 268, 140, 21));
    FixedThumbnail = makeButton<QRadioButton>(GrHTML, "FixedThumbnail", QRect(8, 320, 140, 21));
    // The group makes the two sizing modes exclusive of each other.
    auto *sizingMode = new QButtonGroup(GrHTML);
    sizingMode->addButton(FixedImage);
    sizingMode->addButton(FixedThumbnail);

    // Longest typed texts: 4 digits for page sides, 3 for the thumbnail size, 2 for columns and
    // rows.
    EImageWidth =
        addNumberField(GrHTML, "EImageWidth", "LIWidth", kPageSideRange, 4, LIWidth, QRect(150, 268, 112, 21));
    EColumns = addNumberField(GrHTML, "EColumns", "LColumns", kGridRange, 2, LColumns, QRect(332, 268, 60, 21));
    EImageHeight =
        addNumberField(GrHTML, "EImageHeight", "LIHeight", kPageSideRange, 4, LIHeight, QRect(150, 294, 112, 21));
    ERows = addNumberField(GrHTML, "ERows", "LRows", kGridRange, 2, LRows, QRect(332, 294, 60, 21));
    ThSize = addNumberField(GrHTML, "ThSize", "LTSize", kMaxThRange, 3, LTSize, QRect(150, 320, 112, 21));

    // Every change that shapes the example redraws it (EImageWidthChange,
    // ThSizeChange, E_HeadlineChange). The spin controls were joined before
    // these connections, so their values already follow the new text.
    for (QLineEdit *field : {static_cast<QLineEdit *>(EImageWidth), static_cast<QLineEdit *>(EImageHeight),
                             static_cast<QLineEdit *>(EColumns), static_cast<QLineEdit *>(ERows),
                             static_cast<QLineEdit *>(ThSize), E_Headline})
        connect(field, &QLineEdit::textChanged, this, &TfrmOptions::DrawTExample);
    // toggled fires for both buttons on every switch; reacting only to the checked one redraws
    // once per switch.
    for (QRadioButton *mode : {FixedImage, FixedThumbnail}) {
        connect(mode, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                DrawTExample();
        });
    }
}

void TfrmOptions::showQualityInBlue()
{
    // Only the Active and Inactive groups are set, against the dialog's own window colour; the
    // Disabled group stays as it was, so the figure greys out with the rest when JPEG is off.
    QPalette blue = JQ2->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        blue.setColor(group, QPalette::WindowText, readableOn(palette().color(group, QPalette::Window), Qt::blue));
    JQ2->setPalette(blue);
}

void TfrmOptions::changeEvent(QEvent *event)
{
    // The base class first, so the dialog's palette() is already the new one when the colour is
    // worked out again.
    QDialog::changeEvent(event);
    // The desktop's palette changed (a switch to a dark theme, say).
    if (event->type() == QEvent::PaletteChange && JQ2)
        showQualityInBlue();
}

// The edit sits 4 pixels right of the label: a label at x 150 and width 112 ends at 261, so the
// edit spans 265 to 309 and its spin control 310 to 326, before the right column's labels at 332.
NumberEdit *TfrmOptions::addNumberField(QWidget *parent, const char *name, const char *labelName, IntRange range,
                                        int longestTyped, QLabel *&label, const QRect &labelGeometry)
{
    label = makeLabel(parent, labelName, labelGeometry, Qt::AlignRight | Qt::AlignVCenter);
    const int x = labelGeometry.right() + 4, y = labelGeometry.top();
    auto *edit = new NumberEdit(QString::fromLatin1(name), longestTyped, parent);
    edit->setGeometry(x, y, 45, 21);
    label->setBuddy(edit);
    // Made here, before buildThumbnailsTab connects textChanged to DrawTExample, the order
    // NumberSpin's constructor needs.
    auto *spin = new NumberSpin(edit, range, parent);
    spin->setGeometry(x + 45, y, 17, 21);
    // Leaving the edit normalises its text to a value within the range.
    connect(edit, &NumberEdit::left, this, &TfrmOptions::EditCheck);
    return edit;
}

void TfrmOptions::buildOutputTab(QWidget *page)
{
    auto *group = new QGroupBox(page);
    group->setObjectName(QStringLiteral("GrOutput"));
    group->setGeometry(4, 4, 462, 356);

    RB_BMP = makeButton<QRadioButton>(group, "RB_BMP", QRect(16, 20, 120, 21));
    RB_JPEG = makeButton<QRadioButton>(group, "RB_JPEG", QRect(16, 44, 120, 21));
    RB_PNG = makeButton<QRadioButton>(group, "RB_PNG", QRect(16, 68, 120, 21));
    RB_PDF = makeButton<QRadioButton>(group, "RB_PDF", QRect(16, 92, 120, 21));
    RB_BMP->setText(QStringLiteral("BMP"));
    RB_JPEG->setText(QStringLiteral("JPEG"));
    RB_PNG->setText(QStringLiteral("PNG"));
    RB_PDF->setText(QStringLiteral("PDF"));
    // Each format button switches the quality controls on for JPEG and PDF only, reacting to the
    // checked button alone.
    auto *format = new QButtonGroup(group);
    for (QRadioButton *button : {RB_BMP, RB_JPEG, RB_PNG, RB_PDF}) {
        format->addButton(button);
        connect(button, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                RB_BMPClick();
        });
    }

    JQ1 = makeLabel(group, "JQ1", QRect(16, 132, 110, 17));
    ScrollBar1 = new QScrollBar(Qt::Horizontal, group);
    ScrollBar1->setObjectName(QStringLiteral("ScrollBar1"));
    ScrollBar1->setGeometry(130, 132, 200, 17);
    // Single and page step of 1, so neither the arrows nor a click on the track can skip a quality
    // value.
    ScrollBar1->setRange(kJpegQualityRange.min, kJpegQualityRange.max);
    // The arrows and a click on the track both move it by 1.
    ScrollBar1->setSingleStep(1);
    ScrollBar1->setPageStep(1);
    ScrollBar1->setFocusPolicy(Qt::StrongFocus);  // reachable with Tab, moved with the arrow keys
    // A scroll bar inverts its keys by default (it scrolls a view); as a
    // value control, Right and Up raise the quality.
    ScrollBar1->setInvertedControls(false);
    JQ1->setBuddy(ScrollBar1);
    JQ2 = makeLabel(group, "JQ2", QRect(338, 132, 40, 17));
    // Sets the colour now; changeEvent sets it again whenever the palette changes.
    showQualityInBlue();
    connect(ScrollBar1, &QScrollBar::valueChanged, this, &TfrmOptions::ScrollBar1Change);

    CB_OpenAfter = makeButton<QCheckBox>(group, "CB_OpenAfter", QRect(16, 172, 440, 21));
}

// Labels are switched to plain text on every call, so markup in a language file is shown
// literally. Each text is fetched by its key; OK and the format names stay fixed.
void TfrmOptions::applyTexts(const TextSource &text)
{
    // Texts from language files are shown as they are written: a value
    // that looks like markup is not interpreted.
    for (QLabel *label : findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    setWindowTitle(text("msgSettings"));
    btnCancel->setText(text("btnCancel"));
    PageControls->setTabText(0, text("msgThumbnails"));
    PageControls->setTabText(1, text("msgOutputSettings"));
    // The caption carries its own blank on either side.
    GrHTML->setTitle(text("msgColors"));
    L42->setText(text("msgMainBackground"));
    L52->setText(text("msgThumbnailBackground"));
    L72->setText(text("msgTextBackground"));
    LHeadline->setText(text("msgHeadline"));
    L102->setText(text("msgFilenameText"));
    LInnerBorder->setText(text("msgInnerBorder"));
    LOuterBorder->setText(text("msgOuterBorder"));
    LHeader->setText(text("msgHeader"));
    Label3->setText(text("msgHeaderStr"));
    btnFont->setText(text("msgFont"));
    FixedImage->setText(text("msgFixedImageSize"));
    FixedThumbnail->setText(text("msgFixedThSize"));
    LIWidth->setText(text("msgIWidth"));
    LIHeight->setText(text("msgIHeight"));
    LTSize->setText(text("msgThumbSize"));
    LColumns->setText(text("msgColumns"));
    LRows->setText(text("msgRows"));
    JQ1->setText(text("msgJPEGQuality"));
    CB_OpenAfter->setText(text("msgOpenFirstFile"));
    // The example is an image, so its spoken name and description both come from one text.
    HTMLExample->setAccessibleName(text("msgLiveExample"));
    HTMLExample->setAccessibleDescription(text("msgLiveExample"));
}

}  // namespace orlin
