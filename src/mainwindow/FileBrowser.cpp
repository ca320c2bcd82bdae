#include "FileBrowser.h"

#include "RunState.h"
#include "imageio/ImageFormat.h"
#include "localization/MessageTable.h"
#include "localization/UiTexts.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <vector>

namespace orlin {

namespace {

// The file list shows its names in one column; the model's other columns
// (size, type, date) stay hidden.
constexpr int kNameColumn = 0;
constexpr int kModelColumns = 4;
constexpr int kNameColumnMargin = 4;

// The masks of the type filter's items 1 to 6; item 0 joins items 1 to 5.
constexpr const char *kSingleFamilyMasks[] = {
    "*.gif", "*.jpg;*.jpeg;*.jpe;*.jfif;*.jif", "*.tif;*.tiff;*.fax;*.g3n;*.g3f", "*.bmp;*.dib;*.rle", "*.pcx;*.dcx",
    "*.*",
};

// Upper case of the letters a to z only: other letters must match in their
// own case when finding a file by the start of its name.
QString upperAsciiLetters(QString text)
{
    for (QChar &ch : text) {
        if (ch >= QLatin1Char('a') && ch <= QLatin1Char('z'))
            ch = QChar(ch.unicode() - 'a' + 'A');
    }
    return text;
}

// The name filters the file model takes for a mask. A mask that lists
// every file ("*", "*.*" or nothing at all) becomes no filter: the model's
// own "*.*" would leave out names without a dot.
QStringList nameFiltersFor(const QString &mask)
{
    QStringList patterns;
    const QStringList parts = mask.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const QString pattern = part.trimmed();
        if (pattern == QLatin1String("*") || pattern == QLatin1String("*.*"))
            return {};
        if (!pattern.isEmpty())
            patterns << pattern;
    }
    return patterns;
}

// Hands the file list's mouse and size events to the browser.
class FileListWatcher : public QObject {
public:
    FileListWatcher(QObject *parent, std::function<void(QEvent::Type)> handle)
        : QObject(parent), handle_(std::move(handle))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        handle_(event->type());
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(QEvent::Type)> handle_;
};

}  // namespace

struct FileBrowser::Models {
    QFileSystemModel *folders = nullptr;  // the tree: folders only
    QFileSystemModel *files = nullptr;    // the list: files of one folder under the mask
    QString folder;                       // the folder the list shows
    // A folder chosen by path whose place in the tree is still loading:
    // the tree scrolls to it as its ancestors come in.
    QString revealInTree;
    // The folder's listing has not come in yet: the list is not filled.
    bool awaitingListing = false;
    // Started whenever the list may have been filled anew; its timeout runs
    // LV1Populated once for any number of changes in one pass of the loop.
    QTimer *populateTimer = nullptr;
    bool settling = false;

    // Brings the list's rows in line with the filters and sorts them, now
    // rather than on the model's next pass. Looking a folder up by its path
    // makes it a visible row of its parent whatever the filters say, so the
    // filters are applied afresh, not only to rows that came in from disk.
    void settleRows()
    {
        settling = true;
        files->setNameFilters(files->nameFilters());
        files->sort(kNameColumn, Qt::AscendingOrder);
        settling = false;
    }

    void requestPopulate()
    {
        if (!awaitingListing && !settling)
            populateTimer->start();
    }
};

FileBrowser::FileBrowser(const Widgets &widgets, const RunState &run, QObject *parent)
    : QObject(parent), w_(widgets), run_(run), m_(std::make_unique<Models>())
{
    typeMasks_.resize(7);
    for (int i = 1; i <= 6; ++i)
        typeMasks_[i] = QLatin1String(kSingleFamilyMasks[i - 1]);
    for (int i = 1; i <= 4; ++i)
        typeMasks_[0] += typeMasks_[i] + QLatin1Char(';');
    typeMasks_[0] += typeMasks_[5];
    // The later families follow "All Files", and the first item takes them too.
    for (const imageio::FileFamily &family : imageio::laterFileFamilies()) {
        typeMasks_.push_back(family.mask);
        typeMasks_[0] += QLatin1Char(';') + family.mask;
    }

    // Folder tree: every folder from the root of the file system down.
    m_->folders = new QFileSystemModel(this);
    m_->folders->setObjectName(QStringLiteral("FTreeModel"));
    m_->folders->setReadOnly(true);
    m_->folders->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    m_->folders->setRootPath(QDir::rootPath());
    w_.FTree->setModel(m_->folders);
    for (int column = 1; column < kModelColumns; ++column)
        w_.FTree->hideColumn(column);

    // File list: the files of the chosen folder, no folders, no hidden files.
    m_->files = new QFileSystemModel(this);
    m_->files->setObjectName(QStringLiteral("LV1Model"));
    m_->files->setReadOnly(true);
    m_->files->setFilter(QDir::Files | QDir::NoDotAndDotDot);
    m_->files->setNameFilterDisables(false);
    m_->files->setNameFilters(nameFiltersFor(typeMasks_[0]));  // until the texts apply the chosen item
    w_.LV1->setModel(m_->files);
    for (int column = 1; column < kModelColumns; ++column)
        w_.LV1->hideColumn(column);
    w_.LV1->header()->setStretchLastSection(false);
    fitNameColumn();
    w_.LV1->setDragEnabled(true);
    w_.LV1->setDragDropMode(QAbstractItemView::DragOnly);
    w_.LV1->setDefaultDropAction(Qt::CopyAction);
    if (w_.LV1->toolTip().isEmpty())
        w_.LV1->setToolTip(englishText("hintRightClick"));
    w_.LV1->installEventFilter(new FileListWatcher(this, [this](QEvent::Type type) {
        switch (type) {
        case QEvent::Enter: listEntered(); break;
        case QEvent::Leave: emit hintChanged(QString()); break;
        case QEvent::Resize: fitNameColumn(); break;
        default: break;
        }
    }));

    m_->populateTimer = new QTimer(this);
    m_->populateTimer->setObjectName(QStringLiteral("LV1PopulateTimer"));
    m_->populateTimer->setSingleShot(true);
    m_->populateTimer->setInterval(0);
    connect(m_->populateTimer, &QTimer::timeout, this, [this] {
        if (m_->awaitingListing)
            return;
        m_->settleRows();
        LV1Populated();
    });

    connect(m_->folders, &QFileSystemModel::directoryLoaded, this, [this](const QString &loaded) {
        const QString target = m_->revealInTree;
        if (target.isEmpty() || !(target == loaded || target.startsWith(loaded)))
            return;
        w_.FTree->scrollTo(m_->folders->index(target), QAbstractItemView::PositionAtCenter);
        if (QFileInfo(target).absolutePath() == QDir::cleanPath(loaded))
            m_->revealInTree.clear();  // its parent is listed: it stands in the tree
    });
    connect(m_->files, &QFileSystemModel::directoryLoaded, this, [this](const QString &path) {
        if (!m_->awaitingListing || m_->files->index(path) != w_.LV1->rootIndex())
            return;
        m_->awaitingListing = false;
        m_->requestPopulate();
    });
    const auto underRoot = [this](const QModelIndex &parent) {
        if (parent == w_.LV1->rootIndex())
            m_->requestPopulate();
    };
    connect(m_->files, &QAbstractItemModel::rowsInserted, this, underRoot);
    connect(m_->files, &QAbstractItemModel::rowsRemoved, this, underRoot);
    connect(m_->files, &QAbstractItemModel::layoutChanged, this, [this] { m_->requestPopulate(); });
    connect(m_->files, &QAbstractItemModel::modelReset, this, [this] { m_->requestPopulate(); });

    connect(w_.FTree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (current.isValid())
            FTreeChange(m_->folders->filePath(current));
    });
    connect(w_.LV1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected, const QItemSelection &deselected) {
                // Deselections first: a click on another file empties the pane
                // before the new file is previewed.
                const auto rowsOf = [this](const QItemSelection &selection) {
                    std::vector<int> rows;
                    const QModelIndexList indexes = selection.indexes();
                    for (const QModelIndex &index : indexes) {
                        if (index.column() == kNameColumn && index.parent() == w_.LV1->rootIndex())
                            rows.push_back(index.row());
                    }
                    std::sort(rows.begin(), rows.end());
                    return rows;
                };
                for (int row : rowsOf(deselected))
                    LV1SelectItem(row, false);
                for (int row : rowsOf(selected))
                    LV1SelectItem(row, true);
            });
    connect(w_.LV1, &QAbstractItemView::doubleClicked, this, &FileBrowser::fileActivated);
    w_.LV1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(w_.LV1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { emit menuRequested(w_.LV1->viewport()->mapToGlobal(at)); });

    // Item 0 is chosen without running CB1Change: applying the chosen mask
    // belongs to the texts, which are written when the window is shown.
    w_.CB1->setCurrentIndex(0);
    connect(w_.CB1, &QComboBox::currentIndexChanged, this, &FileBrowser::CB1Change);
    connect(w_.E1, &QLineEdit::textChanged, this, &FileBrowser::E1Change);
    connect(&run_, &RunState::changed, this, &FileBrowser::applyRunState);
    applyRunState();

    // The program's own folder until a stored one is chosen.
    setSourceFolder(QCoreApplication::applicationDirPath());
}

FileBrowser::~FileBrowser()
{
    // The views outlive this object; no selection event may reach it while
    // they are torn down.
    w_.LV1->selectionModel()->disconnect(this);
    w_.FTree->selectionModel()->disconnect(this);
}

void FileBrowser::applyRunState() { w_.LV1->setEnabled(!run_.isBusy()); }

void FileBrowser::fitNameColumn()
{
    w_.LV1->setColumnWidth(kNameColumn, std::max(0, w_.LV1->width() - kNameColumnMargin));
}

void FileBrowser::listEntered()
{
    if (count() == 0)
        return;
    emit hintChanged(w_.LV1->toolTip());
    emit popUpOffered();
}

void FileBrowser::applyTexts(const UiTexts &texts)
{
    // Renaming items keeps the selected one; the file list's mask is set
    // again for it (a re-selection of the same item would not do so).
    const int typeIndex = w_.CB1->currentIndex();
    w_.CB1->setItemText(0, texts.text("strAllGraphics"));
    w_.CB1->setItemText(6, texts.text("strAllFiles"));
    w_.CB1->setCurrentIndex(typeIndex);
    CB1Change(typeIndex);
    w_.LV1->setToolTip(texts.text("hintRightClick"));
    // Named for screen readers: none of these has a label of its own.
    w_.FTree->setAccessibleName(texts.text("msgFolderTree"));
    w_.LV1->setAccessibleName(texts.text("msgFileList"));
    w_.E1->setAccessibleName(texts.text("msgFindFile"));
    w_.CB1->setAccessibleName(texts.text("msgFileType"));
}

void FileBrowser::CB1Change(int index)
{
    if (index < 0 || index >= static_cast<int>(typeMasks_.size()))
        return;
    m_->files->setNameFilters(nameFiltersFor(typeMasks_[index]));
    // Apply the mask now, so the list holds the new names when this returns.
    m_->settleRows();
    m_->requestPopulate();
}

void FileBrowser::FTreeChange(const QString &folder)
{
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (path == m_->folder)
        return;
    lv1Index_ = -1;
    // The files of the old folder leave the list: their selection goes too.
    w_.LV1->selectionModel()->clear();
    m_->folder = path;
    const QModelIndex root = m_->files->index(path);
    const bool listed = root.isValid() && !m_->files->canFetchMore(root);
    m_->awaitingListing = !listed;
    if (m_->awaitingListing)
        m_->populateTimer->stop();
    w_.LV1->setRootIndex(m_->files->setRootPath(path));
    m_->settleRows();
    w_.LV1->scrollToTop();
    m_->requestPopulate();
}

void FileBrowser::LV1Populated() { emit listChanged(); }

void FileBrowser::LV1SelectItem(int row, bool selected)
{
    if (!selected) {
        emit fileDeselected();
        return;
    }
    if (!w_.E1->hasFocus())
        w_.E1->setText(textAt(row));
    // Other input may run here; the list may change under it.
    QCoreApplication::processEvents();
    if (row >= count())
        return;
    lv1Index_ = row;
    emit fileSelected(pathAt(lv1Index_), lv1Index_, count());
}

void FileBrowser::E1Change(const QString &text)
{
    if (!w_.E1->hasFocus())
        return;
    const QString wanted = upperAsciiLetters(text);
    int match = -1;
    if (!wanted.isEmpty()) {
        const int rows = count();
        for (int row = 0; row < rows && match < 0; ++row) {
            if (upperAsciiLetters(textAt(row)).startsWith(wanted))
                match = row;
        }
    }
    QItemSelectionModel *selection = w_.LV1->selectionModel();
    if (match < 0) {
        selection->clearSelection();
        return;
    }
    const QModelIndex root = w_.LV1->rootIndex();
    selection->setCurrentIndex(m_->files->index(match, kNameColumn, root),
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The match stands in the second visible row, or as near as the list scrolls.
    if (match == 0)
        w_.LV1->scrollToTop();
    else
        w_.LV1->scrollTo(m_->files->index(match - 1, kNameColumn, root), QAbstractItemView::PositionAtTop);
}

void FileBrowser::CheckList()
{
    if (count() > 0)
        return;
    emit positionCleared();
    w_.E1->clear();
}

QString FileBrowser::sourceFolder() const { return QDir::toNativeSeparators(m_->folder); }

void FileBrowser::setSourceFolder(const QString &folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QModelIndex inTree = m_->folders->index(path);
    if (!inTree.isValid()) {
        FTreeChange(path);  // a folder the tree does not show (hidden): the list follows anyway
        return;
    }
    // The tree's current folder drives the list (FTreeChange). The tree
    // loads its folders as it goes, so the scroll is repeated as each
    // ancestor's listing comes in.
    w_.FTree->setCurrentIndex(inTree);
    w_.FTree->scrollTo(inTree);
    m_->revealInTree = path;
    if (m_->folder != path)
        FTreeChange(path);
}

int FileBrowser::count() const
{
    const QModelIndex root = w_.LV1->rootIndex();
    return root.isValid() ? m_->files->rowCount(root) : 0;
}

QString FileBrowser::textAt(int row) const
{
    if (row < 0 || row >= count())
        return {};
    return m_->files->index(row, kNameColumn, w_.LV1->rootIndex()).data(Qt::DisplayRole).toString();
}

QString FileBrowser::pathAt(int row) const
{
    if (row < 0 || row >= count())
        return {};
    return m_->files->filePath(m_->files->index(row, kNameColumn, w_.LV1->rootIndex()));
}

bool FileBrowser::isSelected(int row) const
{
    if (row < 0 || row >= count())
        return false;
    return w_.LV1->selectionModel()->isRowSelected(row, w_.LV1->rootIndex());
}

int FileBrowser::selectedCount() const
{
    const QModelIndexList selected = w_.LV1->selectionModel()->selectedIndexes();
    return static_cast<int>(std::count_if(selected.begin(), selected.end(), [this](const QModelIndex &index) {
        return index.column() == kNameColumn && index.parent() == w_.LV1->rootIndex();
    }));
}

QStringList FileBrowser::selectedPaths() const
{
    QStringList paths;
    const int rows = count();
    for (int row = 0; row < rows; ++row) {
        if (isSelected(row))
            paths << pathAt(row);
    }
    return paths;
}

int FileBrowser::firstSelectedRow() const
{
    const int rows = count();
    for (int row = 0; row < rows; ++row) {
        if (isSelected(row))
            return row;
    }
    return -1;
}

void FileBrowser::selectOnly(int row)
{
    if (row < 0 || row >= count())
        return;
    const QModelIndex index = m_->files->index(row, kNameColumn, w_.LV1->rootIndex());
    w_.LV1->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
    w_.LV1->scrollTo(index);
}

QStringList FileBrowser::allPaths() const
{
    QStringList paths;
    const int rows = count();
    for (int row = 0; row < rows; ++row)
        paths << pathAt(row);
    return paths;
}

}  // namespace orlin
