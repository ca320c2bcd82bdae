#include "TfrmOptions.h"

#include "ColourSwatch.h"
#include "LiveExample.h"
#include "NumberField.h"
#include "generation/PageFonts.h"
#include "generation/Rounding.h"

#include <QCheckBox>
#include <QFontDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

// The options dialog's behaviour: loading and storing the settings, the
// live example and its sizing, and the handlers of the controls. The
// controls themselves are built in TfrmOptionsControls.cpp.

namespace orlin {

namespace {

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

    if (QRadioButton *format = formatButton(s.OutputFormat)) {
        format->setChecked(true);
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
    for (const int format : {OutputBmp, OutputJpeg, OutputPng, OutputPdf}) {
        if (formatButton(format)->isChecked())
            s.OutputFormat = format;
    }
}

QRadioButton *TfrmOptions::formatButton(int outputFormat) const
{
    switch (outputFormat) {
    case OutputBmp: return RB_BMP;
    case OutputJpeg: return RB_JPEG;
    case OutputPng: return RB_PNG;
    case OutputPdf: return RB_PDF;
    default: return nullptr;
    }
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
    // A PDF document holds its thumbnails as JPEG, at the same quality.
    const bool jpeg = RB_JPEG->isChecked() || RB_PDF->isChecked();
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
