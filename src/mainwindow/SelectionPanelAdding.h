#pragma once

// The state of one adding of the selection panel, shared by its files.

#include "SelectionPanel.h"
#include "imageio/ImageHeader.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QHash>

namespace orlin {

// One addCandidates() call: its candidates, the headers being read for
// those not yet on the list, and how far the list has been filled.
struct SelectionPanel::Adding {
    QStringList candidates;
    bool single = false;
    QHash<QString, int> readIndex;  // candidate -> index of its header in headers
    QFuture<imageio::ImageHeader> headers;
    // Made when reading starts. It may be what signalled the end of the
    // adding, so it is deleted later, never while it signals.
    QFutureWatcher<imageio::ImageHeader> *watcher = nullptr;

    ~Adding()
    {
        if (watcher) {
            watcher->disconnect();
            watcher->deleteLater();
        }
    }
    bool started = false;
    int next = 0;  // the first candidate not yet offered to the list
    // With single: the entry to select once adding ends. Kept by path, as
    // rows may be removed while the headers are read.
    QString toSelect;
};


}  // namespace orlin
