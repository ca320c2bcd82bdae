#pragma once

// The selection side of the main window: the selection list with its
// entries, the rotation buttons and the list buttons (Add, Add all, Remove,
// Remove all). It owns the entries; what to add comes from the window,
// which asks the file browser for the paths when Add or Add all is clicked.
//
// Adding reads the candidates' headers on a thread pool, in parallel, while
// the list fills in candidate order, so adding thousands of files never
// holds the interface. The result is the same as reading them one by one:
// the same order, duplicates and unreadable files skipped, the same
// rotations.

#include "SelectionList.h"
#include "generation/SelectionEntry.h"

#include <QObject>
#include <QStringList>

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;

namespace orlin {

class RunState;
class UiTexts;

class SelectionPanel : public QObject {
    Q_OBJECT
public:
    struct Widgets {
        QLabel *L3 = nullptr;  // the list's caption
        QListWidget *LV2 = nullptr;
        std::array<QToolButton *, 4> R{};  // R1..R4: 0, 90, 180, 270 degrees counter-clockwise
        QLabel *LBL_Rotate = nullptr;
        QPushButton *btnAdd = nullptr;
        QPushButton *btnAddAll = nullptr;
        QPushButton *btnRemove = nullptr;
        QPushButton *btnRemoveAll = nullptr;
    };

    // Every control is disabled while run is busy, whatever its own rule says.
    SelectionPanel(const Widgets &widgets, const RunState &run, const UiTexts &texts, QObject *parent = nullptr);
    ~SelectionPanel() override;

    // The entries in list order; row i of the list shows entry i.
    const std::vector<SelectionEntry> &entries() const { return entries_; }
    // Replaces the entries whole, with nothing selected; drops adding in progress.
    void setEntries(std::vector<SelectionEntry> entries);
    // The entry selected last, -1 for none.
    int LV2Index() const { return lv2Index_; }
    // The file and rotation of the entry selected last, for a preview.
    struct Current {
        QString path;
        int rotation = 0;
    };
    std::optional<Current> current() const;

    // The one adding routine behind Add, Add all and drops. With single, the
    // entry added or found becomes the only selected one. Returns at once;
    // the list fills as the headers come in, and addFinished() follows.
    void addCandidates(const QStringList &candidates, bool single);
    bool isAdding() const;
    // The entry with the lowest row among the selected ones; -1 for none.
    int firstSelectedRow() const;
    // Deselects every entry and selects the one at row, as a click would.
    void selectOnly(int row);
    // Whether Add and Remove are enabled now (the preview window's list
    // button acts only when they are).
    bool addButtonEnabled() const;
    bool removeButtonEnabled() const;
    // The entry of path takes rotation, or a new entry of path with it is
    // appended; it ends up the only selected entry.
    void putEntry(const QString &path, const QString &rotation);
    // Removes the entry at index as Remove removes the selected ones.
    void removeEntry(int index);
    // Waits for adding in progress and applies it (before a run starts).
    void finishAdding();

    void applyTexts(const UiTexts &texts);

    // Handlers named as the controls they serve.
    void JamDropFiles1Drop(const QStringList &names);
    void btnRemoveClick();
    void btnRemoveAllClick();
    void R1Click(QToolButton *button);
    void LV2SelectItem(int row, bool selected);
    // The selection side's share of refreshing after a change of either list;
    // fileCount is the number of files the file list shows.
    void CheckList(int fileCount);

signals:
    // Add (false) or Add all (true) was clicked.
    void addRequested(bool all);
    // The entries changed (added, removed).
    void listChanged();
    // Adding of one addCandidates() call has ended.
    void addFinished();
    // The selected entry to preview, turned by rotation; or none.
    void previewWanted(const QString &path, int rotation);
    void previewCleared();
    // The position of the entry selected last, or none.
    void positionChanged(int index, int count);
    void positionCleared();
    // A hint for the status bar as the mouse enters the list; empty as it leaves.
    void hintChanged(const QString &hint);
    // The lists' menu belongs to this list now / no longer.
    void popUpOffered();
    void popUpWithdrawn();
    // The mouse moves over the list with no entry selected: no list offers the menu.
    void popUpRefused();
    // The user asks for the list's menu (right click, menu key) at globalPos.
    void menuRequested(const QPoint &globalPos);

private:
    struct Adding;
    struct Hooks;
    void startNextAdding();
    void applyReadyHeaders();
    void appendRows(int first, int count);
    void afterRemoving();
    void applyEnabling();
    void setRotationLabel(const QString &rotation);
    std::vector<int> selectedRows() const;

    Widgets w_;
    const RunState &run_;
    const UiTexts &texts_;
    std::vector<SelectionEntry> entries_;
    int lv2Index_ = -1;

    // What the rules want enabled; a busy run overrides them all.
    std::array<bool, 4> rotationWanted_{};
    bool removeWanted_ = false;
    bool addWanted_ = false;
    bool removeAllWanted_ = false;

    std::deque<std::unique_ptr<Adding>> adding_;  // the front one is reading headers
    std::unique_ptr<Hooks> hooks_;
};

}  // namespace orlin
