/*
 * Builds every control of the main window's client area at fixed rectangles within a designed
 * client size, registers each with one AnchorLayout that carries the A:: edge flags, and returns
 * the pointers in a MainWindowControls. The builders run in order: menus, the source side (folder
 * tree and file list in a share-keeping splitter, find field, type filter), the selection side,
 * the bottom band and the status bar; the tab order is chained last. Every widget is created as a
 * child of the client or of one of its frames, so Qt's parenting owns them and the returned struct
 * only points at them.
 */
#include "MainWindowControls.h"

#include "AnchorLayout.h"
#include "RotationIcons.h"
#include "imageio/ImageFormat.h"
#include "localization/MessageTable.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>


namespace orlin {

namespace {

using A = AnchorLayout;

// The left pane's share of the splitter width: for the designed width of 413, qRound(0.42 * 413) =
// 173 pixels go to the tree and 413 - 8 - 173 = 232 to the file list.
constexpr double kSplitterShare = 0.42;
constexpr int kSplitterHandleWidth = 8;
// With setChildrenCollapsible(false), neither pane can be dragged below this width.
constexpr int kMinimumPaneWidth = 100;
constexpr int kStatusPaneWidth = 120;
constexpr int kStatusBarHeight = 19;
constexpr int kPreviewPaneSize = 172;

// A two-pane splitter whose bar keeps its share of the width when the
// splitter is resized. A drag by the user sets the share kept from then on;
// setSizes() by code does not.
class ShareKeepingSplitter : public QSplitter {
public:
    ShareKeepingSplitter(double share, QWidget *parent) : QSplitter(Qt::Horizontal, parent), m_share(share)
    {
        connect(this, &QSplitter::splitterMoved, this, [this] {
            // The width check avoids a division by zero while the splitter has no size; the count
            // check keeps the share meaningful only for the two-pane layout applyShare expects.
            if (width() > 0 && count() == 2)
                m_share = static_cast<double>(sizes().at(0)) / width();
        });
    }

    void applyShare()
    {
        if (count() != 2)
            return;
        // The handle's width is taken from the right pane, so left + handle + right equals the
        // splitter's width.
        const int left = qRound(m_share * width());
        setSizes({left, width() - handleWidth() - left});
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QSplitter::resizeEvent(event);
        // The base handler runs first; applyShare then replaces the sizes it chose with ones
        // derived from the kept share.
        applyShare();
    }

private:
    double m_share;
};

// Creates a child of parent, which Qt deletes with the parent, and gives it the object name by
// which it can be found later.
template <typename T> T *make(QWidget *parent, const char *name)
{
    auto *w = new T(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

// Lists whose selection the user acts on from buttons elsewhere: the
// selection must stay visible after the focus has moved to the button.
void keepSelectionVisibleWithoutFocus(QAbstractItemView *view)
{
    QPalette pal = view->palette();
    // Copies the active highlight colours into the inactive group, so selected rows look the same
    // whether or not the view has focus.
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText})
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    view->setPalette(pal);
}

QFrame *makeLine(QWidget *parent, const char *name, QFrame::Shape shape)
{
    auto *line = make<QFrame>(parent, name);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// A sunken panel holding a preview label of kPreviewPaneSize square: the
// preview code fits images to the label's size.
QFrame *makePreviewPanel(QWidget *parent, const char *panelName, const char *labelName, QLabel *&label)
{
    auto *panel = make<QFrame>(parent, panelName);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(1);
    label = make<QLabel>(panel, labelName);
    label->setAlignment(Qt::AlignCenter);
    label->setScaledContents(false);
    // Placed at (1, 1), inside the panel's 1-pixel frame line, at the fixed square size the
    // previews are scaled to.
    label->setGeometry(1, 1, kPreviewPaneSize, kPreviewPaneSize);
    return panel;
}

QToolButton *makeRotationButton(QWidget *parent, const char *name, RotationGlyph glyph, const char *hintKey)
{
    auto *button = make<QToolButton>(parent, name);
    button->setCheckable(true);
    // Qt groups auto-exclusive checkable buttons by parent; R1 to R4 all have the client as
    // parent, so checking one unchecks the others.
    button->setAutoExclusive(true);
    // The glyph is painted once, in the parent's text colour at build time.
    button->setIcon(rotationIcon(glyph, parent->palette().color(QPalette::WindowText)));
    button->setToolTip(englishText(hintKey));
    button->setAccessibleName(englishText(hintKey));
    button->setEnabled(false);
    return button;
}

QLabel *makeStatusPane(QWidget *parent, const char *name)
{
    auto *pane = make<QLabel>(parent, name);
    pane->setAlignment(Qt::AlignCenter);
    pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The width stays fixed at kStatusPaneWidth while the height follows the status bar's row.
    pane->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    pane->setFixedWidth(kStatusPaneWidth);
    return pane;
}

QProgressBar *makeStatusProgress(QWidget *parent, const char *name)
{
    auto *bar = make<QProgressBar>(parent, name);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    bar->setFixedWidth(kStatusPaneWidth);
    // Starts hidden; only the pane beside it is shown at first.
    bar->hide();
    return bar;
}

void buildMenus(MainWindowControls &c, QWidget *client)
{
    c.TBToolbar1 = make<QMenuBar>(client, "TBToolbar1");
    c.TBToolbar1->setNativeMenuBar(false);  // part of the client area on every platform

    c.mnuFile = c.TBToolbar1->addMenu(englishText("mnuFile"));
    c.mnuFile->setObjectName(QStringLiteral("mnuFile"));
    c.mnuLanguage = c.mnuFile->addMenu(englishText("msgSelectLanguage"));
    c.mnuLanguage->setObjectName(QStringLiteral("mnuLanguage"));
    c.tbTranslate = c.mnuLanguage->addAction(QStringLiteral("Translate to your language..."));
    c.tbTranslate->setObjectName(QStringLiteral("tbTranslate"));
    c.tbTranslate2 = c.mnuLanguage->addSeparator();  // the language items follow it
    c.tbTranslate2->setObjectName(QStringLiteral("tbTranslate2"));
    // Tagged apart from every language id.
    c.tbTranslate->setData(-1);
    c.tbTranslate2->setData(-1);
    c.mnuFile->addSeparator();
    c.mnuExit = c.mnuFile->addAction(englishText("btnExit"));
    c.mnuExit->setObjectName(QStringLiteral("mnuExit"));

    c.mnuHelp = c.TBToolbar1->addMenu(englishText("mnuHelp"));
    c.mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    c.mnuAbout = c.mnuHelp->addAction(englishText("msgAbout") + QStringLiteral("..."));
    c.mnuAbout->setObjectName(QStringLiteral("mnuAbout"));

    // Spans the full designed width in a 24-pixel strip at the top of the client.
    c.anchors->add(c.TBToolbar1, {0, 0, kDesignedClientWidth, 24}, A::Left | A::Top | A::Right);
}

void buildSourceSide(MainWindowControls &c, QWidget *client)
{
    // Starts at kSplitterShare; a user drag replaces that share for later resizes.
    auto *splitter = new ShareKeepingSplitter(kSplitterShare, client);
    splitter->setObjectName(QStringLiteral("RzSplitter1"));
    splitter->setHandleWidth(kSplitterHandleWidth);
    splitter->setChildrenCollapsible(false);
    c.RzSplitter1 = splitter;

    c.FTree = make<QTreeView>(splitter, "FTree");
    c.FTree->setHeaderHidden(true);
    c.FTree->setMinimumWidth(kMinimumPaneWidth);

    c.LV1 = make<QTreeView>(splitter, "LV1");
    c.LV1->setHeaderHidden(true);
    c.LV1->setRootIsDecorated(false);
    c.LV1->setItemsExpandable(false);
    // Whole rows, several at a time with Shift or Ctrl; FileBrowser reads them back through the
    // name column of each selected row.
    c.LV1->setSelectionBehavior(QAbstractItemView::SelectRows);
    c.LV1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    c.LV1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    c.LV1->setMinimumWidth(kMinimumPaneWidth);
    keepSelectionVisibleWithoutFocus(c.LV1);

    splitter->addWidget(c.FTree);
    splitter->addWidget(c.LV1);
    // The splitter's designed rectangle is the one whose width of 413 the kSplitterShare example
    // uses.
    c.anchors->add(splitter, {8, 25, 413, 232}, A::Left | A::Top | A::Right | A::Bottom);
    // Sets the first split from the share at once instead of waiting for the first resize event.
    splitter->applyShare();

    c.BPanel1 = makePreviewPanel(client, "BPanel1", "ImPreView1", c.ImPreView1);
    c.anchors->add(c.BPanel1, {8, 266, 173, 173}, A::Left | A::Bottom);

    c.E1 = make<QLineEdit>(client, "E1");
    c.anchors->add(c.E1, {188, 267, 234, 21}, A::Left | A::Right | A::Bottom);

    c.CB1 = make<QComboBox>(client, "CB1");
    c.CB1->setEditable(false);
    // The item order must match FileBrowser's typeMasks_: index 0 all graphics, 1 to 5 the single
    // families, 6 all files; a reordered item would filter by another item's mask.
    c.CB1->addItems({englishText("strAllGraphics"), QStringLiteral("CompuServe GIF (*.GIF)"),
                     QStringLiteral("JPEG (*.JPG; *.JPEG;  *.JPE; *.JFIF; *.JIF) "),
                     QStringLiteral("TIFF (*.TIF; *.TIFF; *.FAX; *.G3N; *.G3F)"),
                     QStringLiteral("Windows - OS/2 Bitmaps (*.BMP; *.DIB; *.RLE)"),
                     QStringLiteral("Zsoft Paintbrush (*.PCX; *.DCX)"), englishText("strAllFiles")});
    // Appended in the same order FileBrowser appends their masks after index 6, so both lists stay
    // aligned item for item.
    for (const imageio::FileFamily &family : imageio::laterFileFamilies())
        c.CB1->addItem(family.filterText);
    c.CB1->setCurrentIndex(0);
    c.anchors->add(c.CB1, {188, 296, 234, 21}, A::Left | A::Right | A::Bottom);

    c.btnAdd = make<QPushButton>(client, "btnAdd");
    c.btnAdd->setText(englishText("btnAdd"));
    c.btnAdd->setEnabled(false);
    c.anchors->add(c.btnAdd, {252, 334, 109, 25}, A::Bottom);

    c.btnAddAll = make<QPushButton>(client, "btnAddAll");
    c.btnAddAll->setText(englishText("btnAddAll"));
    c.btnAddAll->setEnabled(false);
    c.anchors->add(c.btnAddAll, {252, 366, 109, 25}, A::Bottom);

    c.ChB1 = make<QCheckBox>(client, "ChB1");
    c.ChB1->setText(englishText("strPreview"));
    c.ChB1->setChecked(true);
    c.anchors->add(c.ChB1, {252, 414, 97, 17}, A::Bottom);
}

void buildSelectionSide(MainWindowControls &c, QWidget *client)
{
    c.BV2 = makeLine(client, "BV2", QFrame::VLine);
    // A 2-pixel vertical rule at x 429 separating the source side from the selection side, running
    // the full height above the bottom band.
    c.anchors->add(c.BV2, {429, 0, 2, 449}, A::Top | A::Right | A::Bottom);

    c.L3 = make<QLabel>(client, "L3");
    c.L3->setText(englishText("msg_Files_for_Indexing"));
    c.anchors->add(c.L3, {444, 6, 293, 16}, A::Top | A::Right);

    c.LV2 = make<QListWidget>(client, "LV2");
    c.LV2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    c.LV2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    keepSelectionVisibleWithoutFocus(c.LV2);
    c.anchors->add(c.LV2, {438, 24, 299, 233}, A::Top | A::Right | A::Bottom);
    // Ties the label to the list, so a mnemonic in the label's text moves focus to the list.
    c.L3->setBuddy(c.LV2);

    c.R1 = makeRotationButton(client, "R1", RotationGlyph::Upright, "btnOriginalOrientation");
    c.R2 = makeRotationButton(client, "R2", RotationGlyph::TurnLeft, "btnRotate270");
    c.R3 = makeRotationButton(client, "R3", RotationGlyph::HalfTurn, "btnRotate180");
    c.R4 = makeRotationButton(client, "R4", RotationGlyph::TurnRight, "btnRotate90");
    // The four buttons are 24 pixels wide and 29 apart, leaving a 5-pixel gap: x 444, 473, 502 and
    // 531.
    c.anchors->add(c.R1, {444, 267, 24, 24}, A::Right | A::Bottom);
    c.anchors->add(c.R2, {473, 267, 24, 24}, A::Right | A::Bottom);
    c.anchors->add(c.R3, {502, 267, 24, 24}, A::Right | A::Bottom);
    c.anchors->add(c.R4, {531, 267, 24, 24}, A::Right | A::Bottom);

    // Shown by the selection list once an entry is selected.
    c.LBL_Rotate = make<QLabel>(client, "LBL_Rotate");
    c.LBL_Rotate->setAlignment(Qt::AlignCenter);
    c.LBL_Rotate->hide();
    c.anchors->add(c.LBL_Rotate, {448, 297, 105, 16}, A::Right | A::Bottom);

    c.btnRemove = make<QPushButton>(client, "btnRemove");
    c.btnRemove->setText(englishText("btnRemove"));
    c.btnRemove->setEnabled(false);
    c.anchors->add(c.btnRemove, {444, 334, 109, 25}, A::Right | A::Bottom);

    c.btnRemoveAll = make<QPushButton>(client, "btnRemoveAll");
    c.btnRemoveAll->setText(englishText("btnRemoveAll"));
    c.btnRemoveAll->setEnabled(false);
    c.anchors->add(c.btnRemoveAll, {444, 366, 109, 25}, A::Right | A::Bottom);

    c.ChB2 = make<QCheckBox>(client, "ChB2");
    c.ChB2->setText(englishText("strPreview"));
    c.ChB2->setChecked(true);
    c.anchors->add(c.ChB2, {448, 414, 97, 17}, A::Right | A::Bottom);

    c.BPanel2 = makePreviewPanel(client, "BPanel2", "ImPreview2", c.ImPreview2);
    c.anchors->add(c.BPanel2, {564, 266, 173, 173}, A::Right | A::Bottom);
}

void buildBottomBand(MainWindowControls &c, QWidget *client)
{
    c.BV4 = makeLine(client, "BV4", QFrame::HLine);
    c.anchors->add(c.BV4, {8, 448, 729, 2}, A::Left | A::Right | A::Bottom);

    c.Gr2 = make<QFrame>(client, "Gr2");
    c.Gr2->setFrameShape(QFrame::NoFrame);
    c.anchors->add(c.Gr2, {8, 452, 425, 81}, A::Left | A::Right | A::Bottom);

    // The labels end at x 177, just before their fields, and span the
    // field's height so their text is centred on it.
    c.LAlb = make<QLabel>(c.Gr2, "LAlb");
    c.LAlb->setText(englishText("msg_Index_name"));
    c.LAlb->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    c.anchors->add(c.LAlb, {0, 16, 177, 21}, A::Left | A::Top);

    c.EAlbName = make<QLineEdit>(c.Gr2, "EAlbName");
    // Ends at x 413 inside Gr2; the folder field below is 22 pixels shorter so btnDir fits after
    // it.
    c.anchors->add(c.EAlbName, {180, 16, 233, 21}, A::Left | A::Right | A::Bottom);
    c.LAlb->setBuddy(c.EAlbName);

    c.LDir = make<QLabel>(c.Gr2, "LDir");
    c.LDir->setText(englishText("msg_Index_folder"));
    c.LDir->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    c.anchors->add(c.LDir, {0, 46, 177, 21}, A::Left | A::Top);

    c.EAlbDir = make<QLineEdit>(c.Gr2, "EAlbDir");
    c.anchors->add(c.EAlbDir, {180, 46, 211, 21}, A::Left | A::Right | A::Bottom);
    c.LDir->setBuddy(c.EAlbDir);

    c.btnDir = make<QToolButton>(c.Gr2, "btnDir");
    c.btnDir->setIcon(c.btnDir->style()->standardIcon(QStyle::SP_DirOpenIcon));
    c.btnDir->setToolTip(QStringLiteral("Select folder"));
    c.btnDir->setAccessibleName(QStringLiteral("Select folder"));
    // Starts 3 pixels after EAlbDir's right edge (180 + 211 = 391) and ends at 415, within Gr2's
    // width of 425.
    c.anchors->add(c.btnDir, {394, 46, 21, 21}, A::Right | A::Bottom);

    c.btnAdv = make<QPushButton>(client, "btnAdv");
    c.btnAdv->setText(englishText("msg_Options"));
    c.anchors->add(c.btnAdv, {444, 481, 109, 25}, A::Right | A::Bottom);

    c.btnStart = make<QPushButton>(client, "btnStart");
    c.btnStart->setText(englishText("btnStart"));
    c.anchors->add(c.btnStart, {656, 463, 81, 25}, A::Bottom);

    c.btnCancel = make<QPushButton>(client, "btnCancel");
    c.btnCancel->setText(englishText("btnExit"));
    c.anchors->add(c.btnCancel, {656, 499, 81, 25}, A::Bottom);
}

void buildStatusBar(MainWindowControls &c, QWidget *client)
{
    c.RzSB1 = make<QFrame>(client, "RzSB1");
    auto *row = new QHBoxLayout(c.RzSB1);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);

    // Each progress bar sits beside the pane it replaces; only one of the
    // two is visible at a time, so it appears in the pane's place.
    c.RzP2 = makeStatusPane(c.RzSB1, "RzP2");
    c.RzB1 = makeStatusProgress(c.RzSB1, "RzB1");
    c.RzP6 = makeStatusPane(c.RzSB1, "RzP6");
    // Undoes the fixed width set by makeStatusPane, so this pane can take any width.
    c.RzP6->setMinimumWidth(0);
    c.RzP6->setMaximumWidth(QWIDGETSIZE_MAX);
    c.RzP6->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    c.RzB3 = makeStatusProgress(c.RzSB1, "RzB3");
    c.RzB4 = makeStatusProgress(c.RzSB1, "RzB4");
    c.RzB11 = makeStatusProgress(c.RzSB1, "RzB11");
    c.RzP22 = makeStatusPane(c.RzSB1, "RzP22");

    row->addWidget(c.RzP2);
    row->addWidget(c.RzB1);
    // Stretch 1 on the only flexible widget: it absorbs all width left over after the fixed
    // 120-pixel panes and bars.
    row->addWidget(c.RzP6, 1);
    row->addWidget(c.RzB3);
    row->addWidget(c.RzB4);
    row->addWidget(c.RzB11);
    row->addWidget(c.RzP22);

    // Occupies the last kStatusBarHeight (19) pixels of the designed client height, across the
    // full designed width.
    c.anchors->add(c.RzSB1, {0, kDesignedClientHeight - kStatusBarHeight, kDesignedClientWidth, kStatusBarHeight},
                   A::Left | A::Right | A::Bottom);
}

void setTabOrder(const MainWindowControls &c)
{
    // Focus moves down the source side, then the selection side, then the bottom band; each
    // setTabOrder call links one neighbouring pair, so these 21 widgets need 20 calls.
    const QList<QWidget *> order{c.FTree, c.LV1,      c.E1,      c.CB1,    c.btnAdd, c.btnAddAll, c.ChB1,
                                 c.LV2,   c.R1,       c.R2,      c.R3,     c.R4,     c.btnRemove, c.btnRemoveAll,
                                 c.ChB2,  c.EAlbName, c.EAlbDir, c.btnDir, c.btnAdv, c.btnStart,  c.btnCancel};
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

}  // namespace

MainWindowControls buildMainWindowControls(QWidget *client)
{
    MainWindowControls c;
    // Created first because every builder below registers its widgets with it, and the designed
    // size is set before any rectangle is added.
    c.anchors = new AnchorLayout(client);
    c.anchors->setDesignedSize(client, QSize(kDesignedClientWidth, kDesignedClientHeight));

    buildMenus(c, client);
    buildSourceSide(c, client);
    buildSelectionSide(c, client);
    buildBottomBand(c, client);
    buildStatusBar(c, client);
    // Runs last, once every widget in the chain exists; a null pointer in the list would break the
    // chain.
    setTabOrder(c);
    return c;
}

}  // namespace orlin
