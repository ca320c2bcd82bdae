#pragma once

// The source side of the main window: the folder tree linked to the file
// list, the type filter and find by name. It gives the folder shown, the
// files listed and selected, and tells the window when the list has been
// filled anew and which file the user selected; it knows nothing of the
// selection list or the previews.

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

class QComboBox;
class QLineEdit;
class QTreeView;

namespace orlin {

class RunState;
class UiTexts;

class FileBrowser : public QObject {
    Q_OBJECT
public:
    struct Widgets {
        QTreeView *FTree = nullptr;  // folders
        QTreeView *LV1 = nullptr;    // files of the folder under the type mask
        QLineEdit *E1 = nullptr;     // find by the start of a name
        QComboBox *CB1 = nullptr;    // type filter
    };

    // The file list is disabled while run is busy; the tree and the filters
    // stay usable.
    FileBrowser(const Widgets &widgets, const RunState &run, QObject *parent = nullptr);
    ~FileBrowser() override;

    // The folder the file list shows (native separators); selecting one
    // selects it in the tree and scrolls it into view.
    QString sourceFolder() const;
    void setSourceFolder(const QString &folder);

    // The file list's items in list order.
    int count() const;
    QString textAt(int row) const;  // the name as shown
    QString pathAt(int row) const;  // full path; empty for a row that does not exist
    bool isSelected(int row) const;
    int selectedCount() const;
    QStringList selectedPaths() const;  // in list order
    QStringList allPaths() const;
    // The selected file with the lowest row; -1 for none.
    int firstSelectedRow() const;
    // Deselects every file and selects the one at row, as a click would.
    void selectOnly(int row);
    // The file selected last, -1 for none.
    int LV1Index() const { return lv1Index_; }

    // The masks of the type filter's items: the original seven, then one per
    // later family (HEIF, AVIF, WebP, camera RAW).
    const std::vector<QString> &typeMasks() const { return typeMasks_; }

    void applyTexts(const UiTexts &texts);

    // Handlers named as the controls they serve.
    void CB1Change(int index);
    void FTreeChange(const QString &folder);
    void LV1Populated();
    void LV1SelectItem(int row, bool selected);
    void E1Change(const QString &text);
    // The browser's share of refreshing after a change of either list: an
    // empty file list empties the find field and the position.
    void CheckList();

signals:
    // The file list has been filled anew (another folder, filter, or a change on disk).
    void listChanged();
    // The user selected the file at row (of count rows) / deselected one.
    void fileSelected(const QString &path, int row, int count);
    void fileDeselected();
    // An empty list has no position to show.
    void positionCleared();
    // A file was double-clicked.
    void fileActivated();
    // A hint for the status bar as the mouse enters the list; empty as it leaves.
    void hintChanged(const QString &hint);
    // The mouse entered a non-empty list: the lists' menu belongs to it now.
    void popUpOffered();
    // The user asks for the list's menu (right click, menu key) at globalPos.
    void menuRequested(const QPoint &globalPos);

private:
    struct Models;
    void fitNameColumn();
    void listEntered();
    void applyRunState();

    Widgets w_;
    const RunState &run_;
    std::unique_ptr<Models> m_;
    std::vector<QString> typeMasks_;
    int lv1Index_ = -1;
};

}  // namespace orlin
