#pragma once

// One sheet as every run of orlin-sheet makes it, in two steps: first where
// it goes and whether it may be drawn (--overwrite), then the drawing with
// the progress bar. Between them the caller reads the images' headers, so a
// sheet that is kept costs no reading. Nothing here writes a message; the
// caller words the outcome.

#include "CliOptions.h"
#include "ProgressBar.h"
#include "generation/SelectionEntry.h"
#include "generation/SheetJob.h"
#include "generation/SheetRunPlan.h"

#include <QString>

#include <atomic>
#include <vector>

namespace orlin::cli {

struct SheetPlace {
    enum class Verdict {
        Draw,  // the folder is known and no sheet is in the way (or --overwrite)
        Keep,  // a sheet is there already and --overwrite was not given
        Fail,  // the output folder could not be made
    };
    Verdict verdict = Verdict::Fail;
    SheetRunPlan plan;
    QString message;  // Keep and Fail: one line saying why
};

// Makes the output folder (with its parents) and works out the sheet folder
// under it; creates nothing else.
SheetPlace placeSheet(const CliOptions &options, const QString &sheetName);

struct DrawnSheet {
    bool pageLoopRan = false;  // false when the sheet folder could not be made ready
    SheetJobResult result;
    QString failure;  // empty when every page was written; else the line saying what went wrong

    bool made() const { return failure.isEmpty(); }
};

// Readies the sheet folder of a place whose verdict is Draw and draws the
// pages of entries into it, showing progress on bar and clearing it at the
// end. cancel, when set, stops the run before the next image.
DrawnSheet drawSheet(const CliOptions &options, const QString &sheetName, const SheetPlace &place,
                     const std::vector<SelectionEntry> &entries, ProgressBar &bar, const std::atomic<bool> *cancel);

}  // namespace orlin::cli
