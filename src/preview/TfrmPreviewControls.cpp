// The preview window's controls: the toolbar, the view and the status bar,
// and their texts.

#include "PreviewImageLoader.h"
#include "PreviewImageView.h"
#include "TfrmPreview.h"
#include "localization/MessageTable.h"
#include "localization/UiTexts.h"
#include "mainwindow/RotationIcons.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace orlin {

namespace {

// The glyph pixmaps, the toolbar's icon size and the rotation icons all use this size. The glyph
// coordinates below are fixed numbers for an 18 by 18 box centred on 9, so changing this value
// without redrawing the glyphs would move them off centre.
constexpr int kIconSize = 18;
constexpr int kStatusBarHeight = 19;
// The progress bar and the RzSP2 pane share this width, and RzSP1 stretches over whatever width is
// left.
constexpr int kStatusPaneWidth = 120;
constexpr int kZoomBoxWidth = 56;

enum class Glyph { First, Previous, Next, Last, ZoomOut, ZoomIn, Zoom100, AutoFit };

// The toolbar's images, drawn rather than shipped as files; disabled
// buttons grey them out through the icon's disabled mode.
QIcon glyphIcon(Glyph glyph, const QColor &colour)
{
    QPixmap pixmap(kIconSize, kIconSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Draws a filled triangle with its flat side at x, from y 4 to 14, and its tip 6 pixels to the
    // right or left at y 9. For example, triangle(false, 12.0) points left with its tip at 6, and
    // triangle(true, 6.0) points right with its tip at 12.
    const auto triangle = [&](bool right, double x) {
        const double tip = right ? x + 6.0 : x - 6.0;
        p.setBrush(colour);
        p.drawPolygon(QPolygonF{QPointF(tip, 9.0), QPointF(x, 4.0), QPointF(x, 14.0)});
    };
    // Draws a hollow lens of radius 5 around (7.5, 7.5) with a handle to the lower right. The zoom
    // glyphs put a minus or a plus at the lens centre.
    const auto magnifier = [&] {
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(7.5, 7.5), 5.0, 5.0);
        p.drawLine(QPointF(11.2, 11.2), QPointF(16.0, 16.0));
    };
    switch (glyph) {
    case Glyph::First:
        // The bar at x 4 sits just left of the left-pointing triangle's tip at 6, which gives a
        // "go to start" mark; Last mirrors it with a bar at 14.
        p.drawLine(QPointF(4.0, 4.0), QPointF(4.0, 14.0));
        triangle(false, 12.0);
        break;
    case Glyph::Previous: triangle(false, 12.0); break;
    case Glyph::Next: triangle(true, 6.0); break;
    case Glyph::Last:
        triangle(true, 6.0);
        p.drawLine(QPointF(14.0, 4.0), QPointF(14.0, 14.0));
        break;
    case Glyph::ZoomOut:
        magnifier();
        p.drawLine(QPointF(5.0, 7.5), QPointF(10.0, 7.5));
        break;
    case Glyph::ZoomIn:
        magnifier();
        p.drawLine(QPointF(5.0, 7.5), QPointF(10.0, 7.5));
        p.drawLine(QPointF(7.5, 5.0), QPointF(7.5, 10.0));
        break;
    case Glyph::Zoom100: {
        QFont font = p.font();
        font.setPixelSize(9);
        font.setBold(true);
        p.setFont(font);
        // The text is centred on the whole icon box at a 9-pixel bold font, so it fits the
        // 18-pixel square.
        p.drawText(QRectF(0, 0, kIconSize, kIconSize), Qt::AlignCenter, QStringLiteral("1:1"));
        break;
    }
    case Glyph::AutoFit:
        p.drawRect(QRectF(5.0, 5.0, 8.0, 8.0));
        // Draws four corner brackets whose arms point inward by 3 pixels. For the corner (16.5,
        // 1.5), dx is -3 and dy is 3, so the arms run to (13.5, 1.5) and (16.5, 4.5).
        for (const QPointF &corner : {QPointF(1.5, 1.5), QPointF(16.5, 1.5), QPointF(1.5, 16.5), QPointF(16.5, 16.5)}) {
            const double dx = corner.x() < 9 ? 3.0 : -3.0;
            const double dy = corner.y() < 9 ? 3.0 : -3.0;
            p.drawLine(corner, corner + QPointF(dx, 0));
            p.drawLine(corner, corner + QPointF(0, dy));
        }
        break;
    }
    return QIcon(pixmap);
}

// Adds an icon-only action. The action gets the given object name and its button gets that name
// plus "Button", so each can be looked up by name. The button is skipped if the toolbar gives no
// widget for it.
QAction *addButton(QToolBar *bar, const char *name, const QIcon &icon)
{
    QAction *action = bar->addAction(icon, QString());
    action->setObjectName(QLatin1String(name));
    if (QWidget *button = bar->widgetForAction(action))
        button->setObjectName(QLatin1String(name) + QStringLiteral("Button"));
    return action;
}

// A hint is read as a tool tip and by assistive tools (the button's name).
void setHint(QAction *action, const QString &hint)
{
    action->setText(hint);
    action->setToolTip(hint);
}

}  // namespace

// Creates every control before applyTexts runs at the end, because applyTexts writes into all the
// actions and the view.
void TfrmPreview::buildControls()
{
    // The icons are painted once, here, in the window's text colour.
    const QColor ink = palette().color(QPalette::WindowText);

    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("ToolBar"));
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->setIconSize(QSize(kIconSize, kIconSize));
    toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);

    mnuFirst_ = addButton(toolbar_, "mnuFirst", glyphIcon(Glyph::First, ink));
    mnuPrevious_ = addButton(toolbar_, "mnuPrevious", glyphIcon(Glyph::Previous, ink));
    mnuNext_ = addButton(toolbar_, "mnuNext", glyphIcon(Glyph::Next, ink));
    mnuLast_ = addButton(toolbar_, "mnuLast", glyphIcon(Glyph::Last, ink));
    toolbar_->addSeparator();
    btnZoomOut_ = addButton(toolbar_, "btnZoomOut", glyphIcon(Glyph::ZoomOut, ink));
    btnZoomIn_ = addButton(toolbar_, "btnZoomIn", glyphIcon(Glyph::ZoomIn, ink));
    btnZoom100_ = addButton(toolbar_, "btnZoom100", glyphIcon(Glyph::Zoom100, ink));
    btnAutoFit_ = addButton(toolbar_, "btnAutoFit", glyphIcon(Glyph::AutoFit, ink));
    // The zoom box is editable but NoInsert keeps typed text out of the item list. Keys reach the
    // box through this window's eventFilter, which handles Enter and drops characters that a
    // percentage cannot contain.
    CB_Zoom_ = new QComboBox(toolbar_);
    CB_Zoom_->setObjectName(QStringLiteral("CB_Zoom"));
    CB_Zoom_->setEditable(true);
    CB_Zoom_->setInsertPolicy(QComboBox::NoInsert);
    CB_Zoom_->setCompleter(nullptr);  // typed text is not completed
    CB_Zoom_->setFixedWidth(kZoomBoxWidth);
    CB_Zoom_->setAccessibleName(QStringLiteral("Zoom"));
    CB_Zoom_->lineEdit()->installEventFilter(this);
    toolbar_->addWidget(CB_Zoom_);
    toolbar_->addSeparator();
    const QIcon turnLeft = rotationIcon(RotationGlyph::TurnLeft, ink, kIconSize);
    R2_ = addButton(toolbar_, "R2", turnLeft);
    R3_ = addButton(toolbar_, "R3", rotationIcon(RotationGlyph::HalfTurn, ink, kIconSize));
    R4_ = addButton(toolbar_, "R4", rotationIcon(RotationGlyph::TurnRight, ink, kIconSize));
    toolbar_->addSeparator();
    // Starts with the English caption; applyTexts replaces it right after with the caption for the
    // current list side.
    mnuList_ = toolbar_->addAction(englishText("btnAdd"));
    mnuList_->setObjectName(QStringLiteral("mnuList"));
    if (auto *button = qobject_cast<QToolButton *>(toolbar_->widgetForAction(mnuList_))) {
        button->setObjectName(QStringLiteral("mnuListButton"));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }

    // Usable without a mouse: the buttons take the focus with Tab, and the
    // usual viewer keys step through the list.
    for (QAction *a : toolbar_->actions()) {
        // Every entry except separators, the zoom box included, gets Tab focus.
        if (QWidget *button = toolbar_->widgetForAction(a); button && !a->isSeparator())
            button->setFocusPolicy(Qt::TabFocus);
    }
    mnuFirst_->setShortcut(QKeySequence(Qt::Key_Home));
    mnuPrevious_->setShortcut(QKeySequence(Qt::Key_Left));
    mnuNext_->setShortcut(QKeySequence(Qt::Key_Right));
    mnuLast_->setShortcut(QKeySequence(Qt::Key_End));
    btnZoomIn_->setShortcut(QKeySequence::ZoomIn);
    btnZoomOut_->setShortcut(QKeySequence::ZoomOut);
    // The Escape action is added to the window rather than the toolbar. With the default window
    // shortcut context, it closes the window whichever child has focus.
    auto *closeKey = new QAction(this);
    closeKey->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(closeKey, &QAction::triggered, this, &QWidget::close);
    addAction(closeKey);

    IEN1_ = new PreviewImageView(this);
    IEN1_->setObjectName(QStringLiteral("IEN1"));

    auto *statusBar = new QFrame(this);
    statusBar->setObjectName(QStringLiteral("StatusBar"));
    statusBar->setFixedHeight(kStatusBarHeight);
    auto *row = new QHBoxLayout(statusBar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    RzProgr1_ = new QProgressBar(statusBar);
    RzProgr1_->setObjectName(QStringLiteral("RzProgr1"));
    RzProgr1_->setRange(0, 100);
    RzProgr1_->setTextVisible(false);
    RzProgr1_->setFixedWidth(kStatusPaneWidth);
    // The progress bar starts hidden, so only the two labels show at first.
    RzProgr1_->hide();
    RzSP2_ = new QLabel(QStringLiteral("OK"), statusBar);
    RzSP2_->setObjectName(QStringLiteral("RzSP2"));
    RzSP2_->setFixedWidth(kStatusPaneWidth);
    RzSP2_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    RzSP2_->setAlignment(Qt::AlignCenter);
    RzSP1_ = new QLabel(statusBar);
    RzSP1_->setObjectName(QStringLiteral("RzSP1"));
    RzSP1_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Plain text keeps characters in the shown text from being read as rich-text markup.
    RzSP1_->setTextFormat(Qt::PlainText);
    row->addWidget(RzProgr1_);
    row->addWidget(RzSP2_);
    // A stretch of 1 gives RzSP1 all the width left after the two fixed panes.
    row->addWidget(RzSP1_, 1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(toolbar_);
    // Only the view stretches, so the toolbar and the status bar keep their own heights.
    column->addWidget(IEN1_, 1);
    column->addWidget(statusBar);

    // Fills in the texts from a default UiTexts; calling applyTexts again with other texts
    // replaces them.
    applyTexts(UiTexts());
}

void TfrmPreview::applyTexts(const UiTexts &texts)
{
    // setHint puts the same text in both the action's text and its tool tip.
    setHint(mnuFirst_, texts.text("msgFirstFile"));
    setHint(mnuPrevious_, texts.text("msgPreviousFile"));
    setHint(mnuNext_, texts.text("msgNextFile"));
    setHint(mnuLast_, texts.text("msgLastFile"));
    setHint(btnZoomOut_, texts.text("msgZoomOut"));
    setHint(btnZoomIn_, texts.text("msgZoomIn"));
    setHint(btnZoom100_, texts.text("msgZoom100"));
    setHint(btnAutoFit_, texts.text("msgAutoFitZoom"));
    // The turns carry the hints of the main window's buttons of the same names.
    setHint(R2_, texts.text("btnRotate270"));
    setHint(R3_, texts.text("btnRotate180"));
    setHint(R4_, texts.text("btnRotate90"));
    // The caption follows listSide_ as it is at the time of the call: "btnAdd" for Files,
    // "btnRemove" for any other side.
    mnuList_->setText(texts.text(listSide_ == ListSide::Files ? "btnAdd" : "btnRemove"));
    // The view has no visible label, so this accessible name is the only text that describes it.
    IEN1_->setAccessibleName(texts.text("msgLargePreView"));
}

}  // namespace orlin
