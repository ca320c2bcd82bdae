#pragma once

// The tool's one voice on standard error: every line starts with
// "orlin-sheet: " and names paths in the system's own spelling.

#include "FolderTree.h"

#include <QString>
#include <QStringList>

#include <cstdio>

namespace orlin::cli {

// Writes "orlin-sheet: line" and flushes, so lines keep their order with
// the progress bar's.
void say(std::FILE *stream, const QString &line);

// path with the system's separators.
QString native(const QString &path);

// One line for each file whose header could not be read.
void saySkippedFiles(std::FILE *stream, const QStringList &files);

// One line for each folder a walk left out, saying why.
void sayWalkNotes(std::FILE *stream, const WalkNotes &notes);

}  // namespace orlin::cli
