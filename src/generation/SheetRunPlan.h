#pragma once

// Getting a run ready, the same for the desktop program and the command
// line: where the pages go, whether a sheet is there already, and proof that
// the sheet folder takes files. Between planSheetRun() and readySheetFolder()
// the front end decides about an existing sheet (the desktop asks, the
// command line wants --overwrite); nothing is written before that.

#include "settings/SheetSettings.h"

#include <QString>

namespace orlin {

// How planSheetRun() makes the output folder.
enum class OutputFolderCreation {
    SingleLevel,  // the last level only; a failure is left to readySheetFolder() (desktop)
    WholePath,    // every missing level; a failure is an error (command line)
};

// The folder texts as the user typed them.
struct SheetRunRequest {
    QString outputFolder;
    QString sheetName;  // empty: the pages go into the output folder itself
    OutputFolderCreation createOutput = OutputFolderCreation::SingleLevel;
    // The desktop reads '\' as a separator in both texts, as it always has;
    // the command line takes them literally, since '\' is a legal file-name
    // character where the shell handed it over.
    bool backslashIsSeparator = true;
};

struct SheetRunPlan {
    QString sheetFolder;  // ends in a separator; SheetJobSpec::sheetFolder
    QString firstPage;    // page 1 in sheetFolder: the "replace?" question, and opened after the run
    bool firstPageExists = false;
    QString error;  // "cannot create the output folder <folder>"; only with WholePath

    bool ok() const { return error.isEmpty(); }
};

// Makes the output folder as request.createOutput says and works out the
// sheet folder and its first page (named by pageFilePath() for the settings'
// format). The paths are filled in even when error is set. Creates nothing
// but the output folder.
SheetRunPlan planSheetRun(const SheetRunRequest &request, const SheetSettings &settings);

struct SheetFolderReady {
    bool ok = false;
    // When not ok: "cannot create the sheet folder <folder>: <reason>" or
    // "cannot write to <folder>: <reason>", the reason the system's.
    QString error;
};

// Creates sheetFolder one level deep (an existing folder is fine) and proves
// it takes files with proveWritable(). Call it once the front end has
// settled about an existing sheet, and draw nothing when it fails.
SheetFolderReady readySheetFolder(const QString &sheetFolder);

}  // namespace orlin
