#pragma once

// A --per-folder run: the sheets of planPerFolderSheets() made one after
// another with the same steps as a single sheet. Each sheet's headers are
// read just before it is drawn, so no more than one sheet's entries and
// thumbnails are held at a time. A sheet that is there already is kept
// unless --overwrite is given, and a sheet that fails does not stop the
// others; the summary names every sheet and what became of it.

#include "CliOptions.h"
#include "CliRun.h"

#include <QString>

#include <atomic>
#include <cstdio>

namespace orlin::cli {

struct PerFolderOutcome {
    // ExitSuccess when every sheet was made or kept; ExitRunFailed when one
    // failed, the run was cancelled, or no folder held images.
    int exitCode = ExitRunFailed;
    QString firstPageMade;  // page 1 of the first sheet made, for --open; empty when none was
};

// Messages, the progress bar ("sheet 3/12") and the summary go to err, as
// runCli() says.
PerFolderOutcome runPerFolder(const CliOptions &options, std::FILE *err, const std::atomic<bool> *cancel);

}  // namespace orlin::cli
