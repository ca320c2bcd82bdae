#pragma once

// Every control of the main window, created and placed as designed on a
// 746 x 553 client area, with the anchors that keep them in place when the
// window is resized. The window class wires behaviour to them; this part
// only builds and lays them out, so it can be checked without any logic.

#include <QPointer>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QAction;
class QProgressBar;
class QPushButton;
class QSplitter;
class QToolButton;
class QTreeView;
class QWidget;

// Designed layout, client coordinates (left, top; size), and the edges of
// the window each control keeps its distance to when the window is resized:
//
//   TBToolbar1   menu bar         0,0                      top, left (full width)
//   RzSplitter1  splitter, 8-px bar 8,25; 413 x 232        left, top, right, bottom
//                (FTree left, LV1 right; bar at 42 % of the width, kept on resize)
//   BPanel1      preview panel    8,266; 173 x 173         left, bottom   (holds ImPreView1)
//   E1           edit             188,267; 234 wide        left, right, bottom
//   CB1          drop-down list   188,296; 234 wide        left, right, bottom
//   btnAdd       button           252,334; 109 x 25        bottom
//   btnAddAll    button           252,366; 109 x 25        bottom
//   ChB1         check box        252,414                  bottom
//   BV2          vertical line    429,0; height 449        top, right, bottom
//   L3           label            444,6                    top, right
//   LV2          list             438,24; 299 x 233        top, right, bottom
//   R1 R2 R3 R4  buttons 24 x 24  444,267 473,267 502,267 531,267   right, bottom
//   LBL_Rotate   label, centred   448,297; 105 wide        right, bottom
//   btnRemove    button           444,334; 109 x 25        right, bottom
//   btnRemoveAll button           444,366; 109 x 25        right, bottom
//   ChB2         check box        448,414                  right, bottom
//   BPanel2      preview panel    564,266; 173 x 173       right, bottom  (holds ImPreview2)
//   BV4          horizontal line  8,448; width 729         left, right, bottom
//   Gr2          panel            8,452; 425 x 81          left, right, bottom
//     inside Gr2:
//     LAlb       label, right-aligned, ending at 177,19    (left, top)
//     EAlbName   edit             180,16; 233 wide         left, right, bottom
//     LDir       label, right-aligned, ending at 177,49    (left, top)
//     EAlbDir    edit             180,46; 211 wide         left, right, bottom
//     btnDir     button 21 x 21   394,46                   right, bottom
//   btnAdv       button           444,481; 109 x 25        right, bottom
//   btnStart     button           656,463; 81 x 25         bottom
//   btnCancel    button           656,499; 81 x 25         bottom
//   RzSB1        status bar, 19 high, along the bottom edge
//
// "bottom" alone: the control keeps its distance to the bottom edge and its
// centre stays at the same proportion of the width.

namespace orlin {

class AnchorLayout;

struct MainWindowControls {
    // Menu bar at the top of the client area: File (Language submenu,
    // separator, Exit) and Help (About...).
    QMenuBar *TBToolbar1 = nullptr;
    QMenu *mnuFile = nullptr;
    QMenu *mnuLanguage = nullptr;
    QAction *tbTranslate = nullptr;   // "Translate to your language..." in the Language submenu
    QAction *tbTranslate2 = nullptr;  // the separator under it; the language items follow
    QAction *mnuExit = nullptr;
    QMenu *mnuHelp = nullptr;
    QAction *mnuAbout = nullptr;

    // Source browsing: folder tree and file list in a splitter.
    QSplitter *RzSplitter1 = nullptr;
    QTreeView *FTree = nullptr;
    QTreeView *LV1 = nullptr;  // report view without header, multi-selection
    QFrame *BPanel1 = nullptr;
    QLabel *ImPreView1 = nullptr;
    QLineEdit *E1 = nullptr;
    QComboBox *CB1 = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnAddAll = nullptr;
    QCheckBox *ChB1 = nullptr;

    // Selection list and its rotation buttons.
    QFrame *BV2 = nullptr;
    QLabel *L3 = nullptr;
    QListWidget *LV2 = nullptr;
    QToolButton *R1 = nullptr;  // 0
    QToolButton *R2 = nullptr;  // 90 (anti-clockwise)
    QToolButton *R3 = nullptr;  // 180
    QToolButton *R4 = nullptr;  // 270 (clockwise)
    QLabel *LBL_Rotate = nullptr;
    QPushButton *btnRemove = nullptr;
    QPushButton *btnRemoveAll = nullptr;
    QCheckBox *ChB2 = nullptr;
    QFrame *BPanel2 = nullptr;
    QLabel *ImPreview2 = nullptr;

    // Bottom band: contact-sheet name and folder, Options, Start, Exit.
    QFrame *BV4 = nullptr;
    QFrame *Gr2 = nullptr;
    QLabel *LAlb = nullptr;
    QLineEdit *EAlbName = nullptr;
    QLabel *LDir = nullptr;
    QLineEdit *EAlbDir = nullptr;
    QToolButton *btnDir = nullptr;
    QPushButton *btnAdv = nullptr;
    QPushButton *btnStart = nullptr;
    QPushButton *btnCancel = nullptr;

    // Status bar along the bottom edge, 19 pixels high.
    QFrame *RzSB1 = nullptr;
    QLabel *RzP2 = nullptr;         // file list position
    QProgressBar *RzB1 = nullptr;   // in place of RzP2 while ImPreView1 loads
    QLabel *RzP6 = nullptr;         // hints and run messages; takes the remaining width
    QProgressBar *RzB3 = nullptr;   // overall progress of a run
    QProgressBar *RzB4 = nullptr;   // progress of the current image
    QProgressBar *RzB11 = nullptr;  // in place of RzP22 while ImPreview2 loads
    QLabel *RzP22 = nullptr;        // selection list position

    AnchorLayout *anchors = nullptr;
};

// The designed size of the client area.
inline constexpr int kDesignedClientWidth = 746;
inline constexpr int kDesignedClientHeight = 553;

// Creates every control as a child of client (which should be
// kDesignedClientWidth x kDesignedClientHeight when called), with its
// objectName, designed geometry, English caption, start state and anchors.
MainWindowControls buildMainWindowControls(QWidget *client);

}  // namespace orlin
