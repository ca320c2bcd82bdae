#pragma once

// The page loop of a run: from a settings snapshot and a list of entries to
// page files in a folder, with progress and cancel through callbacks. It
// knows nothing of windows; the desktop program, the command-line tool, the
// tests and the benchmarks all run it.

#include "SelectionEntry.h"
#include "settings/SheetSettings.h"

#include <QString>

#include <functional>
#include <vector>

namespace orlin {

struct SheetJobSpec {
    SheetSettings settings;  // sanitized by the job before use
    QString sheetName;       // replaces "$n" in the header
    QString sheetFolder;     // ends in a separator; exists and takes files
    std::vector<SelectionEntry> entries;
    int threads = 0;  // decoding threads: 0 = one per core, 1 = on the calling thread
    int dpi = 0;      // font resolution: 0 = the screen's, or 96 without one
};

// Every callback is optional and runs on the thread that runs the job.
struct SheetJobCallbacks {
    // Asked before each image; true stops the run there. The page being
    // filled is not written; page files already written stay. A PDF
    // document is written only complete: a stopped run leaves none.
    std::function<bool()> cancelRequested;
    // Before image index (0-based) is made: the overall percent, Round((i + 1)
    // x 100 / count) with 100 shown as 99.
    std::function<void(int index, int overallPercent)> imageStarted;
    // Progress within the current image, 0..100; repeated at least every
    // 40 ms while the image is still decoding on another thread.
    std::function<void(int percent)> imageProgress;
    // After page (1-based) has been written to path. The pages of a PDF
    // document are reported, in order, once the document is complete, each
    // with the document's path.
    std::function<void(int page, const QString &path)> pageWritten;
};

enum class SheetOutcome {
    Completed,
    Cancelled,
    WriteFailed,  // a page file or the document could not be written: failedPath, error
    Failed,       // a page could not be made (out of memory): error
};

struct SheetJobResult {
    SheetOutcome outcome = SheetOutcome::Completed;
    int pageCount = 0;     // pages the sheet has
    int pagesWritten = 0;  // pages in files that are complete
    int imagesDrawn = 0;
    int blankImages = 0;  // drawn as blank cells because they could not be read
    QString failedPath;
    QString error;
};

SheetJobResult runSheetJob(const SheetJobSpec &job, const SheetJobCallbacks &callbacks = {});

}  // namespace orlin
