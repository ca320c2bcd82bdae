/*
 * Writes command-line notes to the given stream, one per line, each prefixed with the program name
 * and converted to the local 8-bit encoding, with paths shown in native separators.
 */
#include "CliMessages.h"

#include <QDir>

namespace orlin::cli {

void say(std::FILE *stream, const QString &line)
{
    std::fprintf(stream, "orlin-sheet: %s\n", line.toLocal8Bit().constData());
    // Flushed after every note, so each line appears at once even when the stream is buffered.
    std::fflush(stream);
}

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

void saySkippedFiles(std::FILE *stream, const QStringList &files)
{
    for (const QString &file : files)
        say(stream, QStringLiteral("skipped %1: not a readable image").arg(native(file)));
}

void sayWalkNotes(std::FILE *stream, const WalkNotes &notes)
{
    for (const QString &folder : notes.unreadable)
        say(stream, QStringLiteral("skipped folder %1: it cannot be read").arg(native(folder)));
    for (const QString &link : notes.linksSkipped)
        say(stream, QStringLiteral("skipped %1: it links to a folder taken already").arg(native(link)));
}

}  // namespace orlin::cli
