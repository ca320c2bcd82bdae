// The selection list: adding, removing, rotations, its preview and the
// list buttons of both lists.
//
// Row i of LV2 always shows selection_[i]: every change of the entries is
// made through SelectionList and mirrored on LV2's rows in the same handler.

#include "TfrmMain.h"

#include "SelectionList.h"
#include "localization/MessageTable.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <memory>

namespace orlin {

namespace {

// Hands the events of one object to a function; true from it consumes the event.
class EventHook final : public QObject {
public:
    explicit EventHook(std::function<bool(QEvent *)> handle) : handle_(std::move(handle)) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override { return handle_(event); }

private:
    std::function<bool(QEvent *)> handle_;
};

// The local files of a drag from the desktop's file manager, in the order
// of the drag data, as native paths. Folders are kept: the adding routine
// skips them because their header cannot be read.
QStringList droppedNames(const QMimeData *mime)
{
    QStringList names;
    if (!mime || !mime->hasUrls())
        return names;
    const QList<QUrl> urls = mime->urls();
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            names << QDir::toNativeSeparators(url.toLocalFile());
    }
    return names;
}

// The file manager may offer to move; the list only ever takes copies, so
// the source never deletes what was dropped.
bool acceptAsCopy(QDropEvent *event)
{
    if (!(event->possibleActions() & Qt::CopyAction) || droppedNames(event->mimeData()).isEmpty()) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

}  // namespace

struct SelectionState {
    std::unique_ptr<EventHook> listHook;      // mouse entering and leaving LV2
    std::unique_ptr<EventHook> viewportHook;  // mouse moves and drops on LV2's item area
    QMetaObject::Connection selectionEvents;

    // The window's children outlive this state; no selection event may reach
    // the window while they are torn down.
    ~SelectionState() { QObject::disconnect(selectionEvents); }
};
void SelectionStateDeleter::operator()(SelectionState *p) const { delete p; }

namespace {

int rotationTag(const MainWindowControls &c, const QToolButton *button)
{
    if (button == c.R2)
        return 90;
    if (button == c.R3)
        return 180;
    if (button == c.R4)
        return 270;
    return 0;
}

// The rows of the selected items, in list order.
std::vector<int> selectedRows(const QListWidget *list)
{
    std::vector<int> rows;
    const QModelIndexList indexes = list->selectionModel()->selectedIndexes();
    rows.reserve(static_cast<std::size_t>(indexes.size()));
    for (const QModelIndex &index : indexes)
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace

void TfrmMain::wireSelection()
{
    selectionState_.reset(new SelectionState);
    SelectionState &state = *selectionState_;

    connect(c_.btnAdd, &QPushButton::clicked, this, &TfrmMain::btnAddClick);
    connect(c_.btnAddAll, &QPushButton::clicked, this, &TfrmMain::btnAddAllClick);
    connect(c_.btnRemove, &QPushButton::clicked, this, &TfrmMain::btnRemoveClick);
    connect(c_.btnRemoveAll, &QPushButton::clicked, this, &TfrmMain::btnRemoveAllClick);
    for (QToolButton *r : {c_.R1, c_.R2, c_.R3, c_.R4})
        connect(r, &QToolButton::clicked, this, [this, r] { R1Click(r); });
    connect(c_.LV1, &QAbstractItemView::doubleClicked, this, [this] { btnAddClick(); });
    connect(c_.ChB2, &QCheckBox::toggled, this, [this] { ChB2Click(); });

    // One LV2SelectItem per entry whose selected flag changed: deselections
    // first, as a plain click deselects the others before it selects, so the
    // entry selected last decides what stays shown.
    state.selectionEvents = connect(c_.LV2->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                                    [this](const QItemSelection &selected, const QItemSelection &deselected) {
                                        std::vector<int> off, on;
                                        for (const QModelIndex &index : deselected.indexes())
                                            off.push_back(index.row());
                                        for (const QModelIndex &index : selected.indexes())
                                            on.push_back(index.row());
                                        std::sort(off.begin(), off.end());
                                        std::sort(on.begin(), on.end());
                                        for (const int row : off)
                                            LV2SelectItem(row, false);
                                        for (const int row : on)
                                            LV2SelectItem(row, true);
                                    });

    // The list shows the same hint as the file list; the texts may rewrite it.
    if (c_.LV2->toolTip().isEmpty())
        c_.LV2->setToolTip(englishText("hintRightClick"));

    // The right-click menu follows the mouse onto the list only while an
    // entry is selected; a disabled list (during a run) is left alone.
    const auto offerMenu = [this] {
        if (c_.LV2->selectionModel()->hasSelection()) {
            attachPopUp(c_.LV2, 2);
            return true;
        }
        return false;
    };
    state.listHook = std::make_unique<EventHook>([this, offerMenu](QEvent *event) {
        if (!c_.LV2->isEnabled())
            return false;
        if (event->type() == QEvent::Enter) {
            if (!selection_.empty())
                c_.RzP6->setText(c_.LV2->toolTip());
            offerMenu();
        } else if (event->type() == QEvent::Leave) {
            c_.RzP6->clear();
        }
        return false;
    });
    c_.LV2->installEventFilter(state.listHook.get());

    c_.LV2->viewport()->setMouseTracking(true);
    c_.LV2->viewport()->setAcceptDrops(true);
    c_.LV2->setAcceptDrops(true);
    state.viewportHook = std::make_unique<EventHook>([this, offerMenu](QEvent *event) {
        switch (event->type()) {
        case QEvent::MouseMove:
            if (c_.LV2->isEnabled() && !offerMenu())
                detachPopUp();
            return false;
        case QEvent::DragEnter:
        case QEvent::DragMove: acceptAsCopy(static_cast<QDropEvent *>(event)); return true;
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            if (acceptAsCopy(drop))
                JamDropFiles1Drop(droppedNames(drop->mimeData()));
            return true;
        }
        default: return false;
        }
    });
    c_.LV2->viewport()->installEventFilter(state.viewportHook.get());
}

void TfrmMain::btnAddClick()
{
    QStringList candidates;
    const int count = lv1Count();
    for (int row = 0; row < count; ++row) {
        if (lv1IsSelected(row))
            candidates << lv1Path(row);
    }
    addCandidates(candidates, lv1SelectedCount() == 1);
}

void TfrmMain::btnAddAllClick()
{
    QStringList candidates;
    const int count = lv1Count();
    for (int row = 0; row < count; ++row)
        candidates << lv1Path(row);
    addCandidates(candidates, count == 1);
}

void TfrmMain::JamDropFiles1Drop(const QStringList &names) { addCandidates(names, names.size() == 1); }

void TfrmMain::addCandidates(const QStringList &candidates, bool single)
{
    SelectionList list(selection_);
    const SelectionList::AddOutcome outcome = list.add(candidates, single);
    QStringList newRows;
    for (int i = 0; i < outcome.appendedCount; ++i)
        newRows << list.at(outcome.firstAppended + i).path;
    c_.LV2->addItems(newRows);

    if (outcome.toSelect >= 0) {
        // Deselect every entry, then select the one added or found; each
        // change runs LV2SelectItem.
        QItemSelectionModel *model = c_.LV2->selectionModel();
        const QModelIndex index = c_.LV2->model()->index(outcome.toSelect, 0);
        model->clearSelection();
        model->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        model->select(index, QItemSelectionModel::Select);
        c_.LV2->scrollTo(index);
    }
    CheckList();
}

void TfrmMain::btnRemoveClick()
{
    // Removing a selected row is reported by the list as its deselection.
    SelectionList list(selection_);
    for (int row = 0; row < list.count();) {
        if (c_.LV2->item(row)->isSelected()) {
            list.removeAt(row);
            delete c_.LV2->takeItem(row);
        } else {
            ++row;
        }
    }
    LV2Index = -1;
    QCoreApplication::processEvents();
    ShowPreview(c_.ImPreview2, QString(), 0);
    CheckList();
}

void TfrmMain::btnRemoveAllClick()
{
    // Clearing the list reports no deselections by itself; clearing the
    // selection first keeps Remove all in line with Remove.
    c_.LV2->clearSelection();
    SelectionList(selection_).clear();
    c_.LV2->clear();
    LV2Index = -1;
    QCoreApplication::processEvents();
    ShowPreview(c_.ImPreview2, QString(), 0);
    CheckList();
}

void TfrmMain::R1Click(QToolButton *button)
{
    // The four buttons are one exclusive group: the clicked one stays pressed.
    button->setChecked(true);
    for (QToolButton *r : {c_.R1, c_.R2, c_.R3, c_.R4})
        r->setEnabled(false);
    if (button == c_.R1) {
        for (QToolButton *r : {c_.R2, c_.R3, c_.R4})
            r->setEnabled(true);
    } else {
        c_.R1->setEnabled(true);
    }

    const int degrees = rotationTag(c_, button);
    const QString rotation = QString::number(degrees);
    SelectionList list(selection_);
    for (const int row : list.setRotation(selectedRows(c_.LV2), rotation)) {
        if (degrees == 0) {
            c_.LBL_Rotate->hide();
        } else {
            c_.LBL_Rotate->setText(msgRotation + QLatin1Char(' ') + rotation + QChar(0x00B0));
            c_.LBL_Rotate->show();
        }
        if (c_.ChB2->isChecked())
            ShowPreview(c_.ImPreview2, list.at(row).path, degrees);
    }
}

void TfrmMain::LV2SelectItem(int row, bool selected)
{
    c_.btnRemove->setEnabled(selected);
    for (QToolButton *r : {c_.R1, c_.R2, c_.R3, c_.R4})
        r->setEnabled(false);
    c_.LBL_Rotate->hide();

    if (!selected) {
        if (popUpAttachedTo() == c_.LV2)
            detachPopUp();
        ShowPreview(c_.ImPreview2, QString(), 0);
        c_.RzP22->clear();
        return;
    }

    const int count = static_cast<int>(selection_.size());
    if (row < 0 || row >= count)
        return;
    // A copy: pending events processed below may change the list.
    const SelectionEntry entry = selection_[static_cast<std::size_t>(row)];
    if (entry.rotationDegrees() == 0) {
        for (QToolButton *r : {c_.R2, c_.R3, c_.R4})
            r->setEnabled(true);
    } else {
        c_.R1->setEnabled(true);
        c_.LBL_Rotate->setText(msgRotation + QLatin1Char(' ') + entry.rotation + QChar(0x00B0));
        c_.LBL_Rotate->show();
    }
    LV2Index = row;
    c_.RzP22->setText(positionText(LV2Index, count));
    // The status is painted before a preview starts loading.
    QCoreApplication::processEvents();
    if (c_.ChB2->isChecked())
        ShowPreview(c_.ImPreview2, entry.path, entry.rotationDegrees());
}

void TfrmMain::CheckList()
{
    c_.btnRemoveAll->setEnabled(!selection_.empty());
    if (lv1Count() > 0) {
        c_.btnAdd->setEnabled(true);
        c_.btnAddAll->setEnabled(true);
    } else {
        c_.btnAdd->setEnabled(false);
        c_.btnAddAll->setEnabled(false);
        c_.RzP2->clear();
        c_.E1->clear();
    }
    if (LV2Index >= 0)
        c_.RzP22->setText(positionText(LV2Index, static_cast<int>(selection_.size())));
    else
        c_.RzP22->clear();
}

void TfrmMain::ChB2Click()
{
    if (!c_.ChB2->isChecked()) {
        ShowPreview(c_.ImPreview2, QString(), 0);
        return;
    }
    if (LV2Index >= 0 && LV2Index < static_cast<int>(selection_.size())) {
        const SelectionEntry &entry = selection_[static_cast<std::size_t>(LV2Index)];
        ShowPreview(c_.ImPreview2, entry.path, entry.rotationDegrees());
    }
}

void TfrmMain::ImPreview2IOProgress(int percent)
{
    if (percent == 100) {
        c_.RzB11->setValue(100);
        c_.RzB11->hide();
        c_.RzP22->show();
    } else {
        c_.RzP22->hide();
        c_.RzB11->show();
        c_.RzB11->setValue(percent);
    }
}

}  // namespace orlin
