#include "SelectionPanel.h"
#include "SelectionPanelAdding.h"

#include "RunState.h"
#include "localization/MessageTable.h"
#include "localization/UiTexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QHash>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <functional>

namespace orlin {

namespace {

constexpr int kRotationDegrees[4] = {0, 90, 180, 270};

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

struct SelectionPanel::Hooks {
    std::unique_ptr<EventHook> list;      // mouse entering and leaving LV2
    std::unique_ptr<EventHook> viewport;  // mouse moves and drops on LV2's item area
};

SelectionPanel::SelectionPanel(const Widgets &widgets, const RunState &run, const UiTexts &texts, QObject *parent)
    : QObject(parent), w_(widgets), run_(run), texts_(texts), hooks_(std::make_unique<Hooks>())
{
    connect(w_.btnAdd, &QPushButton::clicked, this, [this] { emit addRequested(false); });
    connect(w_.btnAddAll, &QPushButton::clicked, this, [this] { emit addRequested(true); });
    connect(w_.btnRemove, &QPushButton::clicked, this, &SelectionPanel::btnRemoveClick);
    connect(w_.btnRemoveAll, &QPushButton::clicked, this, &SelectionPanel::btnRemoveAllClick);
    for (QToolButton *r : w_.R)
        connect(r, &QToolButton::clicked, this, [this, r] { R1Click(r); });
    connect(&run_, &RunState::changed, this, &SelectionPanel::applyEnabling);

    // One LV2SelectItem per entry whose selected flag changed: deselections
    // first, as a plain click deselects the others before it selects, so the
    // entry selected last decides what stays shown.
    connect(w_.LV2->selectionModel(), &QItemSelectionModel::selectionChanged, this,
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
    if (w_.LV2->toolTip().isEmpty())
        w_.LV2->setToolTip(englishText("hintRightClick"));

    // The right-click menu follows the mouse onto the list only while an
    // entry is selected; a disabled list (during a run) is left alone.
    const auto offerMenu = [this] {
        if (w_.LV2->selectionModel()->hasSelection()) {
            emit popUpOffered();
            return true;
        }
        return false;
    };
    hooks_->list = std::make_unique<EventHook>([this, offerMenu](QEvent *event) {
        if (!w_.LV2->isEnabled())
            return false;
        if (event->type() == QEvent::Enter) {
            if (!entries_.empty())
                emit hintChanged(w_.LV2->toolTip());
            offerMenu();
        } else if (event->type() == QEvent::Leave) {
            emit hintChanged(QString());
        }
        return false;
    });
    w_.LV2->installEventFilter(hooks_->list.get());
    applyEnabling();

    w_.LV2->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(w_.LV2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { emit menuRequested(w_.LV2->viewport()->mapToGlobal(at)); });
    w_.LV2->viewport()->setMouseTracking(true);
    w_.LV2->viewport()->setAcceptDrops(true);
    w_.LV2->setAcceptDrops(true);
    hooks_->viewport = std::make_unique<EventHook>([this, offerMenu](QEvent *event) {
        switch (event->type()) {
        case QEvent::MouseMove:
            if (w_.LV2->isEnabled() && !offerMenu())
                emit popUpRefused();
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
    w_.LV2->viewport()->installEventFilter(hooks_->viewport.get());
}

SelectionPanel::~SelectionPanel()
{
    // The list outlives this object; no selection event may reach it while
    // it is torn down. Headers still being read are waited for: they hold
    // no reference to this object, but the pool must not outlive the program.
    w_.LV2->selectionModel()->disconnect(this);
    for (const std::unique_ptr<Adding> &a : adding_) {
        a->headers.cancel();
        a->headers.waitForFinished();
    }
}

void SelectionPanel::setEntries(std::vector<SelectionEntry> entries)
{
    while (!adding_.empty()) {
        adding_.front()->headers.cancel();
        adding_.pop_front();
    }
    w_.LV2->clearSelection();
    entries_ = std::move(entries);
    w_.LV2->clear();
    for (const SelectionEntry &e : entries_)
        w_.LV2->addItem(e.path);
    lv2Index_ = -1;
    emit listChanged();
}

std::optional<SelectionPanel::Current> SelectionPanel::current() const
{
    if (lv2Index_ < 0 || lv2Index_ >= static_cast<int>(entries_.size()))
        return std::nullopt;
    const SelectionEntry &entry = entries_[static_cast<std::size_t>(lv2Index_)];
    return Current{entry.path, entry.rotationDegrees()};
}

void SelectionPanel::applyTexts(const UiTexts &texts)
{
    w_.L3->setText(texts.text("msg_Files_for_Indexing"));
    // The label is the list's buddy, but item views do not report the
    // relation to assistive tools: they read the name.
    w_.LV2->setAccessibleName(w_.L3->text());
    w_.btnAdd->setText(texts.text("btnAdd"));
    w_.btnAddAll->setText(texts.text("btnAddAll"));
    w_.btnRemove->setText(texts.text("btnRemove"));
    w_.btnRemoveAll->setText(texts.text("btnRemoveAll"));
    const char *hints[4] = {"btnOriginalOrientation", "btnRotate270", "btnRotate180", "btnRotate90"};
    for (int i = 0; i < 4; ++i) {
        // A hint is read as a tool tip and by assistive tools.
        w_.R[static_cast<std::size_t>(i)]->setToolTip(texts.text(hints[i]));
        w_.R[static_cast<std::size_t>(i)]->setAccessibleName(texts.text(hints[i]));
    }
    w_.LV2->setToolTip(texts.text("hintRightClick"));
}

void SelectionPanel::selectOnly(int row)
{
    if (row < 0 || row >= w_.LV2->count())
        return;
    // Deselect every entry, then select the one added or found; each
    // change runs LV2SelectItem.
    QItemSelectionModel *model = w_.LV2->selectionModel();
    const QModelIndex index = w_.LV2->model()->index(row, 0);
    model->clearSelection();
    model->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    model->select(index, QItemSelectionModel::Select);
    w_.LV2->scrollTo(index);
}

int SelectionPanel::firstSelectedRow() const
{
    const std::vector<int> rows = selectedRows();
    return rows.empty() ? -1 : rows.front();
}

bool SelectionPanel::addButtonEnabled() const { return w_.btnAdd->isEnabled(); }

bool SelectionPanel::removeButtonEnabled() const { return w_.btnRemove->isEnabled(); }

void SelectionPanel::putEntry(const QString &path, const QString &rotation)
{
    SelectionList list(entries_);
    int row = list.indexOf(path);
    if (row >= 0) {
        list.setRotation({row}, rotation);
    } else {
        entries_.push_back({path, rotation});
        row = list.count() - 1;
        appendRows(row, 1);
    }
    selectOnly(row);
    emit listChanged();
}

// --- Removing ---

void SelectionPanel::btnRemoveClick()
{
    // Removing a selected row is reported by the list as its deselection.
    SelectionList list(entries_);
    for (int row = 0; row < list.count();) {
        if (w_.LV2->item(row)->isSelected()) {
            list.removeAt(row);
            delete w_.LV2->takeItem(row);
        } else {
            ++row;
        }
    }
    afterRemoving();
}

void SelectionPanel::removeEntry(int index)
{
    if (index < 0 || index >= static_cast<int>(entries_.size()))
        return;
    SelectionList(entries_).removeAt(index);
    delete w_.LV2->takeItem(index);
    afterRemoving();
}

void SelectionPanel::afterRemoving()
{
    lv2Index_ = -1;
    QCoreApplication::processEvents();
    emit previewCleared();
    emit listChanged();
}

void SelectionPanel::btnRemoveAllClick()
{
    // Clearing the list reports no deselections by itself; clearing the
    // selection first keeps Remove all in line with Remove.
    w_.LV2->clearSelection();
    entries_.clear();
    w_.LV2->clear();
    lv2Index_ = -1;
    QCoreApplication::processEvents();
    emit previewCleared();
    emit listChanged();
}

// --- Rotations and the selected entry ---

void SelectionPanel::setRotationLabel(const QString &rotation)
{
    if (rotation == QLatin1String("0")) {
        w_.LBL_Rotate->hide();
        return;
    }
    w_.LBL_Rotate->setText(texts_.text("msgRotation") + QLatin1Char(' ') + rotation + QChar(0x00B0));
    w_.LBL_Rotate->show();
}

std::vector<int> SelectionPanel::selectedRows() const
{
    std::vector<int> rows;
    const QModelIndexList indexes = w_.LV2->selectionModel()->selectedIndexes();
    rows.reserve(static_cast<std::size_t>(indexes.size()));
    for (const QModelIndex &index : indexes)
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void SelectionPanel::R1Click(QToolButton *button)
{
    const auto found = std::find(w_.R.begin(), w_.R.end(), button);
    if (found == w_.R.end())
        return;
    const std::size_t which = static_cast<std::size_t>(found - w_.R.begin());
    // The four buttons are one exclusive group: the clicked one stays pressed.
    button->setChecked(true);
    // Back to upright is offered after a turn; the turns after upright.
    rotationWanted_ = which == 0 ? std::array<bool, 4>{false, true, true, true}
                                 : std::array<bool, 4>{true, false, false, false};
    applyEnabling();

    const int degrees = kRotationDegrees[which];
    const QString rotation = QString::number(degrees);
    SelectionList list(entries_);
    for (const int row : list.setRotation(selectedRows(), rotation)) {
        setRotationLabel(rotation);
        emit previewWanted(list.at(row).path, degrees);
    }
}

void SelectionPanel::LV2SelectItem(int row, bool selected)
{
    removeWanted_ = selected;
    rotationWanted_ = {};
    w_.LBL_Rotate->hide();

    if (!selected) {
        applyEnabling();
        emit popUpWithdrawn();
        emit previewCleared();
        emit positionCleared();
        return;
    }

    const int count = static_cast<int>(entries_.size());
    if (row < 0 || row >= count) {
        applyEnabling();
        return;
    }
    // A copy: pending events processed below may change the list.
    const SelectionEntry entry = entries_[static_cast<std::size_t>(row)];
    if (entry.rotationDegrees() == 0)
        rotationWanted_ = {false, true, true, true};
    else
        rotationWanted_ = {true, false, false, false};
    setRotationLabel(entry.rotationDegrees() == 0 ? QStringLiteral("0") : entry.rotation);
    applyEnabling();
    lv2Index_ = row;
    emit positionChanged(lv2Index_, count);
    // The status is painted before a preview starts loading.
    QCoreApplication::processEvents();
    emit previewWanted(entry.path, entry.rotationDegrees());
}

void SelectionPanel::CheckList(int fileCount)
{
    removeAllWanted_ = !entries_.empty();
    addWanted_ = fileCount > 0;
    applyEnabling();
    if (lv2Index_ >= 0)
        emit positionChanged(lv2Index_, static_cast<int>(entries_.size()));
    else
        emit positionCleared();
}

void SelectionPanel::applyEnabling()
{
    const bool free = !run_.isBusy();
    w_.LV2->setEnabled(free);
    for (std::size_t i = 0; i < w_.R.size(); ++i)
        w_.R[i]->setEnabled(free && rotationWanted_[i]);
    w_.btnRemove->setEnabled(free && removeWanted_);
    w_.btnRemoveAll->setEnabled(free && removeAllWanted_);
    w_.btnAdd->setEnabled(free && addWanted_);
    w_.btnAddAll->setEnabled(free && addWanted_);
}

}  // namespace orlin
