#pragma once

// Turns the files and folders named on the command line into the entries
// of a run, as the selection list would: readable images only, no path
// twice, each turned upright by its EXIF orientation.

#include "generation/SelectionEntry.h"

#include <QStringList>

#include <vector>

namespace orlin::cli {

struct InputScan {
    std::vector<SelectionEntry> entries;  // in the order given; a folder's files in name order
    QStringList skipped;                  // files whose header could not be read
    QStringList missing;                  // arguments that are neither a file nor a folder
};

InputScan collectInputs(const QStringList &arguments, bool exifRotate);

}  // namespace orlin::cli
