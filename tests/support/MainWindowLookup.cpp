/*
 * Fills a MainWindowControls record by looking up each of the window's children by object name,
 * then separately locates the layout by type. It can also wait on the selection panel until it
 * stops adding files. Each field is filled through the same helper, so a field and the object name
 * it is looked up by are always spelled the same.
 */
#include "MainWindowLookup.h"

#include "mainwindow/AnchorLayout.h"
#include "mainwindow/SelectionPanel.h"
#include "mainwindow/TfrmMain.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

namespace orlin::test {

namespace {

// findChild searches all descendants, not just direct children, and must match both the name and
// the type T; a widget of another class with that name leaves the field null.
template <typename T> void find(const QWidget &window, T *&field, const char *name)
{
    field = window.findChild<T *>(QLatin1String(name));
}

}  // namespace

MainWindowControls findMainWindowControls(const QWidget &window)
{
    MainWindowControls c;
// The field name is stringized as the object name, so each field is looked up under its own name.
#define ORLIN_FIND(name) find(window, c.name, #name)
    ORLIN_FIND(TBToolbar1);
    ORLIN_FIND(mnuFile);
    ORLIN_FIND(mnuLanguage);
    ORLIN_FIND(tbTranslate);
    ORLIN_FIND(tbTranslate2);
    ORLIN_FIND(mnuExit);
    ORLIN_FIND(mnuHelp);
    ORLIN_FIND(mnuAbout);
    ORLIN_FIND(RzSplitter1);
    ORLIN_FIND(FTree);
    ORLIN_FIND(LV1);
    ORLIN_FIND(BPanel1);
    ORLIN_FIND(ImPreView1);
    ORLIN_FIND(E1);
    ORLIN_FIND(CB1);
    ORLIN_FIND(btnAdd);
    ORLIN_FIND(btnAddAll);
    ORLIN_FIND(ChB1);
    ORLIN_FIND(BV2);
    ORLIN_FIND(L3);
    ORLIN_FIND(LV2);
    ORLIN_FIND(R1);
    ORLIN_FIND(R2);
    ORLIN_FIND(R3);
    ORLIN_FIND(R4);
    ORLIN_FIND(LBL_Rotate);
    ORLIN_FIND(btnRemove);
    ORLIN_FIND(btnRemoveAll);
    ORLIN_FIND(ChB2);
    ORLIN_FIND(BPanel2);
    ORLIN_FIND(ImPreview2);
    ORLIN_FIND(BV4);
    ORLIN_FIND(Gr2);
    ORLIN_FIND(LAlb);
    ORLIN_FIND(EAlbName);
    ORLIN_FIND(LDir);
    ORLIN_FIND(EAlbDir);
    ORLIN_FIND(btnDir);
    ORLIN_FIND(btnAdv);
    ORLIN_FIND(btnStart);
    ORLIN_FIND(btnCancel);
    ORLIN_FIND(RzSB1);
    ORLIN_FIND(RzP2);
    ORLIN_FIND(RzB1);
    ORLIN_FIND(RzP6);
    ORLIN_FIND(RzB3);
    ORLIN_FIND(RzB4);
    ORLIN_FIND(RzB11);
    ORLIN_FIND(RzP22);
#undef ORLIN_FIND
    // Found by type, not by name, and without a name filter: if there were several, findChild
    // returns one of them.
    c.anchors = window.findChild<AnchorLayout *>();
    return c;
}

bool waitForAdding(const QWidget &window)
{
    // A window that is not a TfrmMain has no selection panel to wait on, so the call reports
    // failure at once.
    const auto *main = qobject_cast<const TfrmMain *>(&window);
    if (!main)
        return false;
    // qWaitFor keeps processing events while it polls, which lets the adding go on; it returns
    // false if the panel is still adding after 10000 ms.
    return QTest::qWaitFor([main] { return !main->selectionPanel().isAdding(); }, 10000);
}

}  // namespace orlin::test
