// Source browsing: the folder tree, the file list with its type filter,
// find by name, and the small previews.

#include "TfrmMain.h"

#include "PreviewLoader.h"
#include "localization/MessageTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <memory>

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

void lv1MouseEnter(TfrmMain &window)
{
    const MainWindowControls &c = window.controls();
    if (window.lv1Count() == 0)
        return;
    c.RzP6->setText(c.LV1->toolTip());
    window.detachPopUp();
    window.attachPopUp(c.LV1, 1);
}

void lv1MouseLeave(TfrmMain &window) { window.controls().RzP6->clear(); }

void fitNameColumn(QTreeView *list)
{
    list->setColumnWidth(kNameColumn, std::max(0, list->width() - kNameColumnMargin));
}

// Mouse entering and leaving the file list, and its resizing.
class FileListWatcher : public QObject {
public:
    explicit FileListWatcher(TfrmMain *window) : QObject(window), window_(window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Enter: lv1MouseEnter(*window_); break;
        case QEvent::Leave: lv1MouseLeave(*window_); break;
        case QEvent::Resize: fitNameColumn(window_->controls().LV1); break;
        default: break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TfrmMain *window_;
};

}  // namespace

struct BrowseState {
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
    std::unique_ptr<PreviewLoader> preview1;  // ImPreView1
    std::unique_ptr<PreviewLoader> preview2;  // ImPreview2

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

    QModelIndex rowIndex(const QTreeView *list, int row) const
    {
        return files->index(row, kNameColumn, list->rootIndex());
    }
};
void BrowseStateDeleter::operator()(BrowseState *p) const { delete p; }

void TfrmMain::wireBrowse()
{
    browse_.reset(new BrowseState);
    BrowseState &b = *browse_;

    for (int i = 1; i <= 6; ++i)
        TypeMasks[i] = QLatin1String(kSingleFamilyMasks[i - 1]);
    TypeMasks[0].clear();
    for (int i = 1; i <= 4; ++i)
        TypeMasks[0] += TypeMasks[i] + QLatin1Char(';');
    TypeMasks[0] += TypeMasks[5];

    // Folder tree: every folder from the root of the file system down.
    b.folders = new QFileSystemModel(this);
    b.folders->setObjectName(QStringLiteral("FTreeModel"));
    b.folders->setReadOnly(true);
    b.folders->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    b.folders->setRootPath(QDir::rootPath());
    c_.FTree->setModel(b.folders);
    for (int column = 1; column < kModelColumns; ++column)
        c_.FTree->hideColumn(column);

    // File list: the files of the chosen folder, no folders, no hidden files.
    b.files = new QFileSystemModel(this);
    b.files->setObjectName(QStringLiteral("LV1Model"));
    b.files->setReadOnly(true);
    b.files->setFilter(QDir::Files | QDir::NoDotAndDotDot);
    b.files->setNameFilterDisables(false);
    b.files->setNameFilters(nameFiltersFor(TypeMasks[0]));  // until the language applies the chosen item
    c_.LV1->setModel(b.files);
    for (int column = 1; column < kModelColumns; ++column)
        c_.LV1->hideColumn(column);
    c_.LV1->header()->setStretchLastSection(false);
    fitNameColumn(c_.LV1);
    c_.LV1->setDragEnabled(true);
    c_.LV1->setDragDropMode(QAbstractItemView::DragOnly);
    c_.LV1->setDefaultDropAction(Qt::CopyAction);
    if (c_.LV1->toolTip().isEmpty())
        c_.LV1->setToolTip(englishText("hintRightClick"));
    c_.LV1->installEventFilter(new FileListWatcher(this));

    b.populateTimer = new QTimer(this);
    b.populateTimer->setObjectName(QStringLiteral("LV1PopulateTimer"));
    b.populateTimer->setSingleShot(true);
    b.populateTimer->setInterval(0);
    connect(b.populateTimer, &QTimer::timeout, this, [this] {
        if (!browse_ || browse_->awaitingListing)
            return;
        browse_->settleRows();
        LV1Populated();
    });

    connect(b.folders, &QFileSystemModel::directoryLoaded, this, [this](const QString &loaded) {
        const QString target = browse_->revealInTree;
        if (target.isEmpty() || !(target == loaded || target.startsWith(loaded)))
            return;
        const QModelIndex index = browse_->folders->index(target);
        c_.FTree->scrollTo(index, QAbstractItemView::PositionAtCenter);
        if (QFileInfo(target).absolutePath() == QDir::cleanPath(loaded))
            browse_->revealInTree.clear();  // its parent is listed: it stands in the tree
    });
    connect(b.files, &QFileSystemModel::directoryLoaded, this, [this](const QString &path) {
        if (!browse_ || !browse_->awaitingListing)
            return;
        if (browse_->files->index(path) != c_.LV1->rootIndex())
            return;
        browse_->awaitingListing = false;
        browse_->requestPopulate();
    });
    const auto underRoot = [this](const QModelIndex &parent) {
        if (browse_ && parent == c_.LV1->rootIndex())
            browse_->requestPopulate();
    };
    connect(b.files, &QAbstractItemModel::rowsInserted, this, underRoot);
    connect(b.files, &QAbstractItemModel::rowsRemoved, this, underRoot);
    connect(b.files, &QAbstractItemModel::layoutChanged, this, [this] {
        if (browse_)
            browse_->requestPopulate();
    });
    connect(b.files, &QAbstractItemModel::modelReset, this, [this] {
        if (browse_)
            browse_->requestPopulate();
    });

    connect(c_.FTree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (browse_ && current.isValid())
            FTreeChange(browse_->folders->filePath(current));
    });
    connect(c_.LV1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected, const QItemSelection &deselected) {
                if (!browse_)
                    return;
                // Deselections first: a click on another file empties the pane
                // before the new file is previewed.
                const auto rowsOf = [this](const QItemSelection &selection) {
                    std::vector<int> rows;
                    const QModelIndexList indexes = selection.indexes();
                    for (const QModelIndex &index : indexes) {
                        if (index.column() == kNameColumn && index.parent() == c_.LV1->rootIndex())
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

    // Item 0 is chosen without running CB1Change: applying the chosen mask
    // belongs to the texts, which are written when the window is shown.
    c_.CB1->setCurrentIndex(0);
    connect(c_.CB1, &QComboBox::currentIndexChanged, this, &TfrmMain::CB1Change);
    connect(c_.E1, &QLineEdit::textChanged, this, &TfrmMain::E1Change);
    connect(c_.ChB1, &QCheckBox::clicked, this, &TfrmMain::ChB1Click);

    b.preview1 = std::make_unique<PreviewLoader>();
    b.preview2 = std::make_unique<PreviewLoader>();
    connect(b.preview1.get(), &PreviewLoader::progress, this, &TfrmMain::ImPreview1IOProgress);
    connect(b.preview2.get(), &PreviewLoader::progress, this, &TfrmMain::ImPreview2IOProgress);
    const auto showIn = [](QLabel *pane) {
        return [pane](const QImage &image) {
            if (image.isNull())
                pane->clear();
            else
                pane->setPixmap(QPixmap::fromImage(image));
        };
    };
    connect(b.preview1.get(), &PreviewLoader::loaded, c_.ImPreView1, showIn(c_.ImPreView1));
    connect(b.preview2.get(), &PreviewLoader::loaded, c_.ImPreview2, showIn(c_.ImPreview2));

    // The program's own folder until a stored one is chosen.
    setSourceFolder(QCoreApplication::applicationDirPath());
}

void TfrmMain::CB1Change(int index)
{
    if (!browse_ || index < 0 || index >= static_cast<int>(TypeMasks.size()))
        return;
    browse_->files->setNameFilters(nameFiltersFor(TypeMasks[index]));
    // Apply the mask now, so the list holds the new names when this returns.
    browse_->settleRows();
    browse_->requestPopulate();
}

void TfrmMain::FTreeChange(const QString &folder)
{
    if (!browse_)
        return;
    BrowseState &b = *browse_;
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (path == b.folder)
        return;
    LV1Index = -1;
    // The files of the old folder leave the list: their selection goes too.
    c_.LV1->selectionModel()->clear();
    b.folder = path;
    const QModelIndex root = b.files->index(path);
    const bool listed = root.isValid() && !b.files->canFetchMore(root);
    b.awaitingListing = !listed;
    if (b.awaitingListing)
        b.populateTimer->stop();
    c_.LV1->setRootIndex(b.files->setRootPath(path));
    b.settleRows();
    c_.LV1->scrollToTop();
    b.requestPopulate();
}

void TfrmMain::LV1Populated() { CheckList(); }

void TfrmMain::LV1SelectItem(int row, bool selected)
{
    if (!selected) {
        ShowPreview(c_.ImPreView1, QString(), 0);
        return;
    }
    if (!c_.E1->hasFocus())
        c_.E1->setText(lv1Text(row));
    // Other input may run here; the list may change under it.
    QCoreApplication::processEvents();
    if (row >= lv1Count())
        return;
    LV1Index = row;
    c_.RzP2->setText(positionText(LV1Index, lv1Count()));
    if (c_.ChB1->isChecked())
        ShowPreview(c_.ImPreView1, lv1Path(LV1Index), 0);
}

void TfrmMain::E1Change(const QString &text)
{
    if (!browse_ || !c_.E1->hasFocus())
        return;
    const QString wanted = upperAsciiLetters(text);
    int match = -1;
    if (!wanted.isEmpty()) {
        const int count = lv1Count();
        for (int row = 0; row < count && match < 0; ++row) {
            if (upperAsciiLetters(lv1Text(row)).startsWith(wanted))
                match = row;
        }
    }
    QItemSelectionModel *selection = c_.LV1->selectionModel();
    if (match < 0) {
        selection->clearSelection();
        return;
    }
    const QModelIndex found = browse_->rowIndex(c_.LV1, match);
    selection->setCurrentIndex(found, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The match stands in the second visible row, or as near as the list scrolls.
    if (match == 0)
        c_.LV1->scrollToTop();
    else
        c_.LV1->scrollTo(browse_->rowIndex(c_.LV1, match - 1), QAbstractItemView::PositionAtTop);
}

void TfrmMain::ChB1Click()
{
    if (c_.ChB1->isChecked()) {
        if (LV1Index >= 0)
            ShowPreview(c_.ImPreView1, LV1Index < lv1Count() ? lv1Path(LV1Index) : QString(), 0);
    } else {
        ShowPreview(c_.ImPreView1, QString(), 0);
    }
}

void TfrmMain::ImPreview1IOProgress(int percent)
{
    if (percent >= 100) {
        c_.RzB1->setValue(100);
        c_.RzB1->hide();
        c_.RzP2->show();
    } else {
        c_.RzP2->hide();
        c_.RzB1->show();
        c_.RzB1->setValue(percent);
    }
}

void TfrmMain::ShowPreview(QLabel *pane, const QString &path, int rotation)
{
    if (!browse_ || !pane)
        return;
    PreviewLoader *loader = pane == c_.ImPreView1   ? browse_->preview1.get()
                            : pane == c_.ImPreview2 ? browse_->preview2.get()
                                                    : nullptr;
    pane->clear();
    if (!loader)
        return;
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        loader->cancel();
        return;
    }
    loader->load(path, pane->size(), rotation);
}

QString TfrmMain::sourceFolder() const { return browse_ ? QDir::toNativeSeparators(browse_->folder) : QString(); }

void TfrmMain::setSourceFolder(const QString &folder)
{
    if (!browse_ || folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QModelIndex inTree = browse_->folders->index(path);
    if (!inTree.isValid()) {
        FTreeChange(path);  // a folder the tree does not show (hidden): the list follows anyway
        return;
    }
    // The tree's current folder drives the list (FTreeChange). The tree
    // loads its folders as it goes, so the scroll is repeated as each
    // ancestor's listing comes in.
    c_.FTree->setCurrentIndex(inTree);
    c_.FTree->scrollTo(inTree);
    browse_->revealInTree = path;
    if (browse_->folder != path)
        FTreeChange(path);
}

int TfrmMain::lv1Count() const
{
    if (!browse_ || !c_.LV1->rootIndex().isValid())
        return 0;
    return browse_->files->rowCount(c_.LV1->rootIndex());
}

QString TfrmMain::lv1Text(int row) const
{
    if (row < 0 || row >= lv1Count())
        return {};
    return browse_->rowIndex(c_.LV1, row).data(Qt::DisplayRole).toString();
}

QString TfrmMain::lv1Path(int row) const
{
    if (row < 0 || row >= lv1Count())
        return {};
    return browse_->files->filePath(browse_->rowIndex(c_.LV1, row));
}

bool TfrmMain::lv1IsSelected(int row) const
{
    if (row < 0 || row >= lv1Count())
        return false;
    return c_.LV1->selectionModel()->isRowSelected(row, c_.LV1->rootIndex());
}

int TfrmMain::lv1SelectedCount() const
{
    if (!browse_)
        return 0;
    const QModelIndexList selected = c_.LV1->selectionModel()->selectedIndexes();
    return static_cast<int>(std::count_if(selected.begin(), selected.end(), [this](const QModelIndex &index) {
        return index.column() == kNameColumn && index.parent() == c_.LV1->rootIndex();
    }));
}

}  // namespace orlin
