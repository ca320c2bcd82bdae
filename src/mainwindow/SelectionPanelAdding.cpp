// Adding to the selection list: the candidates' headers are read on the
// thread pool in parallel while the list fills in candidate order through
// the rules of SelectionList.

#include "SelectionPanel.h"
#include "SelectionPanelAdding.h"

#include <QItemSelectionModel>
#include <QListWidget>
#include <QSet>
#include <QtConcurrent/QtConcurrentMap>

namespace orlin {

void SelectionPanel::JamDropFiles1Drop(const QStringList &names) { addCandidates(names, names.size() == 1); }

void SelectionPanel::addCandidates(const QStringList &candidates, bool single)
{
    auto adding = std::make_unique<Adding>();
    adding->candidates = candidates;
    adding->single = single;
    adding_.push_back(std::move(adding));
    startNextAdding();
}

bool SelectionPanel::isAdding() const { return !adding_.empty(); }

void SelectionPanel::finishAdding()
{
    while (!adding_.empty()) {
        startNextAdding();
        adding_.front()->headers.waitForFinished();
        applyReadyHeaders();
    }
}

void SelectionPanel::startNextAdding()
{
    if (adding_.empty() || adding_.front()->started)
        return;
    Adding &a = *adding_.front();
    a.started = true;

    // Only candidates not on the list yet need their header; each is read once.
    QSet<QString> onList;
    onList.reserve(static_cast<qsizetype>(entries_.size()));
    for (const SelectionEntry &e : entries_)
        onList.insert(e.path);
    QStringList toRead;
    for (const QString &candidate : std::as_const(a.candidates)) {
        if (candidate.isEmpty() || onList.contains(candidate) || a.readIndex.contains(candidate))
            continue;
        a.readIndex.insert(candidate, static_cast<int>(toRead.size()));
        toRead << candidate;
    }
    a.headers = QtConcurrent::mapped(toRead, [](const QString &path) { return imageio::readImageHeader(path); });
    a.watcher = new QFutureWatcher<imageio::ImageHeader>(this);
    connect(a.watcher, &QFutureWatcherBase::resultsReadyAt, this, &SelectionPanel::applyReadyHeaders);
    connect(a.watcher, &QFutureWatcherBase::finished, this, &SelectionPanel::applyReadyHeaders);
    a.watcher->setFuture(a.headers);
    applyReadyHeaders();  // candidates that need no header go on at once
}

void SelectionPanel::applyReadyHeaders()
{
    if (adding_.empty() || !adding_.front()->started)
        return;
    Adding &a = *adding_.front();

    // The candidates whose headers are in, in candidate order.
    QStringList ready;
    while (a.next < a.candidates.size()) {
        const int header = a.readIndex.value(a.candidates[a.next], -1);
        if (header >= 0 && !a.headers.isResultReadyAt(header))
            break;
        ready << a.candidates[a.next];
        ++a.next;
    }
    if (!ready.isEmpty()) {
        // A candidate that was on the list when adding began but has been
        // removed since has no header read ahead: it is read here.
        SelectionList list(entries_, [&a](const QString &path) {
            const int header = a.readIndex.value(path, -1);
            return header >= 0 ? a.headers.resultAt(header) : imageio::readImageHeader(path);
        });
        const SelectionList::AddOutcome outcome = list.add(ready, a.single);
        appendRows(outcome.firstAppended, outcome.appendedCount);
        if (outcome.toSelect >= 0)
            a.toSelect = entries_[static_cast<std::size_t>(outcome.toSelect)].path;
    }
    if (a.next < a.candidates.size())
        return;  // more headers to come

    const QString toSelect = a.toSelect;
    adding_.pop_front();
    if (!toSelect.isEmpty())
        selectOnly(SelectionList(entries_).indexOf(toSelect));
    emit listChanged();
    emit addFinished();
    startNextAdding();
}

void SelectionPanel::appendRows(int first, int count)
{
    QStringList rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows << entries_[static_cast<std::size_t>(first + i)].path;
    w_.LV2->addItems(rows);
}

}  // namespace orlin
