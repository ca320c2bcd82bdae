#pragma once

// The folder rules of a run: where the pages go, whether a sheet is there
// already, and proof that the folder takes files before anything is drawn.

#include <QString>

namespace orlin {

// The folder with a trailing separator added when it has none: '/' or the
// platform's own separator counts as one; the added one is the platform's.
QString withTrailingSeparator(const QString &folder);

// The contact-sheet folder: the output folder with a trailing separator,
// then the sheet name with one. An empty name gives the output folder.
QString sheetFolderPath(const QString &outputFolder, const QString &sheetName);

// Creates the last level of folder only, as the platform's single-level
// create does; an existing folder counts as success. False with the
// system's reason in *reason (e.g. "Permission denied") when it fails.
bool createSingleLevel(const QString &folder, QString *reason = nullptr);

// Creates a new file of a unique name in sheetFolder and removes it again;
// no file that was there before is touched. Returns false with the reason
// in *error when the file cannot be created.
bool proveWritable(const QString &sheetFolder, QString *error);

}  // namespace orlin
