#include "TfrmOptions.h"

#include "ColourSwatch.h"
#include "LiveExample.h"
#include "NumberField.h"
#include "SampleLandscape.h"
#include "generation/PageFonts.h"
#include "generation/Rounding.h"
#include "localization/MessageTable.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>

#include <algorithm>

namespace orlin {

namespace {

constexpr QSize kClientSize{492, 442};

// Geometry of the swatch column on the first tab.
constexpr int kSwatchTop = 22;
constexpr int kSwatchStep = 26;
constexpr int kSwatchLabelWidth = 162;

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

// The header font of the example and of the header band: the font choice
// sized at the screen's resolution, exactly as the pages size it.
QFont pixelFont(const HeaderFontChoice &f)
{
    SheetSettings s;
    s.FntName = f.face;
    s.FntSize = f.points;
    s.FntBold = f.bold;
    s.FntItalic = f.italic;
    s.FntUnderLine = f.underline;
    s.FntStrikeOut = f.strikeOut;
    return headerFont(s, logicalDpi());
}

}  // namespace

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
    auto *thumbnailsPage = new QWidget;
    auto *outputPage = new QWidget;
    PageControls->addTab(thumbnailsPage, QString());
    PageControls->addTab(outputPage, QString());
    buildThumbnailsTab(thumbnailsPage);
    buildOutputTab(outputPage);
    PageControls->setCurrentIndex(0);

    btnOK = makeButton<QPushButton>(this, "btnOK", QRect(328, 409, 75, 25));
    btnCancel = makeButton<QPushButton>(this, "btnCancel", QRect(409, 409, 75, 25));
    btnOK->setText(QStringLiteral("&OK"));
    // Neither is the default button: Enter presses a button only while that
    // button has the focus (see FormKeyPress).
    for (QPushButton *button : {btnOK, btnCancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Key preview: the dialog sees every key before the focused control.
    const QList<QWidget *> children = findChildren<QWidget *>();
    for (QWidget *child : children)
        child->installEventFilter(this);

    applyTexts(englishText);
}

void TfrmOptions::buildThumbnailsTab(QWidget *page)
{
    GrHTML = new QGroupBox(page);
    GrHTML->setObjectName(QStringLiteral("GrHTML"));
    GrHTML->setGeometry(4, 4, 462, 356);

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
        row.label = makeLabel(GrHTML, row.labelName, QRect(8, y, kSwatchLabelWidth, ColourSwatch::kSize.height()),
                              Qt::AlignRight | Qt::AlignVCenter);
        row.swatch = new ColourSwatch(QString::fromLatin1(row.swatchName), GrHTML);
        row.swatch->move(8 + kSwatchLabelWidth + 4, y);
        ColourSwatch *swatch = row.swatch;
        connect(swatch, &ColourSwatch::clicked, this, [this, swatch] { colBackgrClick(swatch); });
        y += kSwatchStep;
    }

    HTMLExample =
        makeLabel(GrHTML, "HTMLExample", QRect(226, 18, kExampleWidth, kExampleHeight), Qt::AlignLeft | Qt::AlignTop);

    LHeader = makeLabel(GrHTML, "LHeader", QRect(8, 208, 50, 21));
    E_Headline = new QLineEdit(GrHTML);
    E_Headline->setObjectName(QStringLiteral("E_Headline"));
    E_Headline->setGeometry(60, 208, 160, 21);
    Label3 = makeLabel(GrHTML, "Label3", QRect(8, 232, 152, 30), Qt::AlignLeft | Qt::AlignTop);
    Label3->setWordWrap(true);
    btnFont = new HoverPanel(QStringLiteral("btnFont"), GrHTML);
    btnFont->setGeometry(166, 235, 54, 23);
    connect(btnFont, &HoverPanel::clicked, this, &TfrmOptions::btnFontClick);

    // Sizing mode on the left; each mode's fields in the rows beside it.
    FixedImage = makeButton<QRadioButton>(GrHTML, "FixedImage", QRect(8, 268, 140, 21));
    FixedThumbnail = makeButton<QRadioButton>(GrHTML, "FixedThumbnail", QRect(8, 320, 140, 21));
    auto *sizingMode = new QButtonGroup(GrHTML);
    sizingMode->addButton(FixedImage);
    sizingMode->addButton(FixedThumbnail);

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
    for (QRadioButton *mode : {FixedImage, FixedThumbnail}) {
        connect(mode, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                DrawTExample();
        });
    }
}

NumberEdit *TfrmOptions::addNumberField(QWidget *parent, const char *name, const char *labelName, IntRange range,
                                        int longestTyped, QLabel *&label, const QRect &labelGeometry)
{
    label = makeLabel(parent, labelName, labelGeometry, Qt::AlignRight | Qt::AlignVCenter);
    const int x = labelGeometry.right() + 4, y = labelGeometry.top();
    auto *edit = new NumberEdit(QString::fromLatin1(name), longestTyped, parent);
    edit->setGeometry(x, y, 45, 21);
    auto *spin = new NumberSpin(edit, range, parent);
    spin->setGeometry(x + 45, y, 17, 21);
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
    RB_BMP->setText(QStringLiteral("BMP"));
    RB_JPEG->setText(QStringLiteral("JPEG"));
    auto *format = new QButtonGroup(group);
    format->addButton(RB_BMP);
    format->addButton(RB_JPEG);
    for (QRadioButton *button : {RB_BMP, RB_JPEG}) {
        connect(button, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                RB_BMPClick();
        });
    }

    JQ1 = makeLabel(group, "JQ1", QRect(16, 84, 110, 17));
    ScrollBar1 = new QScrollBar(Qt::Horizontal, group);
    ScrollBar1->setObjectName(QStringLiteral("ScrollBar1"));
    ScrollBar1->setGeometry(130, 84, 200, 17);
    ScrollBar1->setRange(kJpegQualityRange.min, kJpegQualityRange.max);
    // The arrows and a click on the track both move it by 1.
    ScrollBar1->setSingleStep(1);
    ScrollBar1->setPageStep(1);
    ScrollBar1->setFocusPolicy(Qt::StrongFocus);  // reachable with Tab, moved with the arrow keys
    // A scroll bar inverts its keys by default (it scrolls a view); as a
    // value control, Right and Up raise the quality.
    ScrollBar1->setInvertedControls(false);
    JQ2 = makeLabel(group, "JQ2", QRect(338, 84, 40, 17));
    QPalette blue = JQ2->palette();
    blue.setColor(QPalette::Active, QPalette::WindowText, Qt::blue);
    blue.setColor(QPalette::Inactive, QPalette::WindowText, Qt::blue);
    JQ2->setPalette(blue);
    connect(ScrollBar1, &QScrollBar::valueChanged, this, &TfrmOptions::ScrollBar1Change);

    CB_OpenAfter = makeButton<QCheckBox>(group, "CB_OpenAfter", QRect(16, 124, 440, 21));
}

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
}

bool TfrmOptions::edit(SheetSettings &settings)
{
    loadControls(settings);
    if (const QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    if (exec() != QDialog::Accepted)
        return false;
    storeControls(settings);
    return true;
}

void TfrmOptions::loadControls(const SheetSettings &s)
{
    // The controls raise their change handlers as they are written; the
    // example and the derived sizes are worked out once, from the complete
    // set, at the end. Passes over a half-written set could otherwise carry
    // a size derived in the previous opening's sizing mode into this one.
    loading_ = true;
    colBackgr2->setColour(s.BckgrCol);
    colCell2->setColour(s.CellCol);
    colFileBackgr2->setColour(s.FNBckgrCol);
    colFN2->setColour(s.FNCol);
    colInnerBorder->setColour(s.InnerBorder);
    colOuterBorder->setColour(s.OuterBorder);

    font_ = HeaderFontChoice{s.FntName,   s.FntSize,      s.FntCol & 0xFFFFFF, s.FntBold,
                             s.FntItalic, s.FntUnderLine, s.FntStrikeOut};
    E_Headline->setText(s.Headline);
    colHeadline->setColour(font_.colour);

    spinOf(EColumns)->setValue(s.ColumnsNr);
    spinOf(ERows)->setValue(s.RowsNr);
    spinOf(ThSize)->setValue(s.MaxTh);
    spinOf(EImageWidth)->setValue(s.IWidth);
    spinOf(EImageHeight)->setValue(s.IHeight);

    (s.Fixed == FixedThumbnailSize ? FixedThumbnail : FixedImage)->setChecked(true);

    CB_OpenAfter->setChecked(s.OpenAfter);
    ScrollBar1->setValue(s.JPEG_Q);
    JQ2->setText(QString::number(s.JPEG_Q));

    if (s.OutputFormat == OutputBmp || s.OutputFormat == OutputJpeg) {
        (s.OutputFormat == OutputBmp ? RB_BMP : RB_JPEG)->setChecked(true);
        RB_BMPClick();
    }
    loading_ = false;
    DrawTExample();
}

void TfrmOptions::storeControls(SheetSettings &s) const
{
    s.BckgrCol = colBackgr2->colour();
    s.CellCol = colCell2->colour();
    s.FNBckgrCol = colFileBackgr2->colour();
    s.FNCol = colFN2->colour();
    s.InnerBorder = colInnerBorder->colour();
    s.OuterBorder = colOuterBorder->colour();
    s.FntName = font_.face;
    s.FntSize = font_.points;
    s.FntCol = font_.colour;
    s.Headline = E_Headline->text();
    s.FntBold = font_.bold;
    s.FntItalic = font_.italic;
    s.FntUnderLine = font_.underline;
    s.FntStrikeOut = font_.strikeOut;
    s.ColumnsNr = spinOf(EColumns)->value();
    s.RowsNr = spinOf(ERows)->value();
    s.MaxTh = spinOf(ThSize)->value();
    s.IWidth = spinOf(EImageWidth)->value();
    s.IHeight = spinOf(EImageHeight)->value();
    s.Fixed = FixedThumbnail->isChecked() ? FixedThumbnailSize : FixedImageSize;
    s.OpenAfter = CB_OpenAfter->isChecked();
    s.JPEG_Q = ScrollBar1->value();
    if (RB_BMP->isChecked())
        s.OutputFormat = OutputBmp;
    else if (RB_JPEG->isChecked())
        s.OutputFormat = OutputJpeg;
}

NumberSpin *TfrmOptions::spinOf(const NumberEdit *field) const
{
    return findChild<NumberSpin *>(field->objectName() + QStringLiteral("UD"));
}

void TfrmOptions::DrawTExample()
{
    if (loading_)
        return;
    ExampleInput in;
    in.cellSize = spinOf(ThSize)->value();
    in.headerText = E_Headline->text();
    in.headerFont = pixelFont(font_);
    in.headerColour = font_.colour;
    in.background = colBackgr2->colour();
    in.cell = colCell2->colour();
    in.captionBox = colFileBackgr2->colour();
    in.captionText = colFN2->colour();
    in.innerBorder = colInnerBorder->colour();
    in.outerBorder = colOuterBorder->colour();
    const ExampleDrawing drawing = drawLiveExample(in, loadSample(sampleImage_));
    example_ = drawing.image;
    HTMLExample->setPixmap(QPixmap::fromImage(example_));
    emit exampleDrawn();
    applySizingCoupling(drawing.headerBand);
}

void TfrmOptions::applySizingCoupling(int headerBand)
{
    const int columns = spinOf(EColumns)->value();
    const int rows = spinOf(ERows)->value();
    const int cell = spinOf(ThSize)->value();
    const int pageWidth = spinOf(EImageWidth)->value();
    const int pageHeight = spinOf(EImageHeight)->value();

    const bool thumbnailFixed = FixedThumbnail->isChecked();
    for (NumberEdit *field : {EImageWidth, EImageHeight}) {
        field->setEnabled(!thumbnailFixed);
        spinOf(field)->setEnabled(!thumbnailFixed);
    }
    ThSize->setEnabled(thumbnailFixed);
    spinOf(ThSize)->setEnabled(thumbnailFixed);

    // A derived value outside a field's range is shown as it is; the field's
    // spin control keeps its last in-range value, which is what counts.
    if (thumbnailFixed) {
        const int width = columns * (cell + 10) + 10;
        const int height = headerBand + rows * (cell + 30) + 10;
        EImageWidth->setText(QString::number(width));
        EImageHeight->setText(QString::number(height));
    } else {
        // The cell side at which the grid fits the fixed page.
        const qint64 a = roundHalfEvenRatio(pageWidth - columns * 10 - 10, columns);
        const qint64 b = roundHalfEvenRatio(pageHeight - rows * 30 - headerBand - 10, rows);
        ThSize->setText(QString::number(std::min(a, b)));
    }
}

void TfrmOptions::EditCheck(NumberEdit *field)
{
    NumberSpin *spin = spinOf(field);
    if (!spin)
        return;
    qint64 n = 0;
    const qint64 v = NumberSpin::parseWhole(field->text(), n) ? std::clamp<qint64>(n, spin->minimum(), spin->maximum())
                                                              : spin->minimum();
    spin->setValue(int(v));
}

void TfrmOptions::colBackgrClick(ColourSwatch *swatch)
{
    const std::optional<Colour> chosen = chooseColour_(this, swatch->colour());
    if (!chosen)
        return;
    swatch->setColour(*chosen);
    if (swatch == colHeadline)
        font_.colour = swatch->colour();
    DrawTExample();
}

void TfrmOptions::btnFontClick()
{
    std::optional<HeaderFontChoice> chosen = chooseFont_(this, font_);
    if (!chosen)
        return;
    chosen->points = std::clamp(chosen->points, kFontSizeRange.min, kFontSizeRange.max);
    chosen->colour &= 0xFFFFFF;
    font_ = *chosen;
    colHeadline->setColour(font_.colour);
    DrawTExample();
}

void TfrmOptions::ScrollBar1Change() { JQ2->setText(QString::number(ScrollBar1->value())); }

void TfrmOptions::RB_BMPClick()
{
    const bool jpeg = RB_JPEG->isChecked();
    for (QWidget *control :
         {static_cast<QWidget *>(JQ1), static_cast<QWidget *>(JQ2), static_cast<QWidget *>(ScrollBar1)})
        control->setEnabled(jpeg);
}

std::optional<HeaderFontChoice> TfrmOptions::standardFontDialog(QWidget *parent, const HeaderFontChoice &initial)
{
    QFont font(initial.face);
    font.setPointSize(std::max(1, initial.points));
    font.setBold(initial.bold);
    font.setItalic(initial.italic);
    font.setUnderline(initial.underline);
    font.setStrikeOut(initial.strikeOut);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, parent, QString(), QFontDialog::ScalableFonts);
    if (!ok)
        return std::nullopt;
    HeaderFontChoice result = initial;
    result.face = chosen.family();
    result.points = chosen.pointSize() > 0 ? chosen.pointSize() : qRound(chosen.pointSizeF());
    result.bold = chosen.bold();
    result.italic = chosen.italic();
    result.underline = chosen.underline();
    result.strikeOut = chosen.strikeOut();
    return result;
}

bool TfrmOptions::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && FormKeyPress(watched, static_cast<QKeyEvent *>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

bool TfrmOptions::FormKeyPress(QObject *target, const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // From any control, before the control itself sees the key.
        reject();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With no default button, Enter presses only the focused button.
        if (target == btnOK || target == btnCancel) {
            static_cast<QPushButton *>(target)->click();
            return true;
        }
        return false;
    default: return false;
    }
}

}  // namespace orlin
