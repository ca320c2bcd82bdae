#pragma once

// Reading a language file into lines and looking a key up in them.
//
// A language file is plain text. Its encoding is told by a byte-order mark:
// FF FE is UTF-16 little-endian, FE FF UTF-16 big-endian, EF BB BF UTF-8;
// the mark is not part of the first line. Without a mark the text is in the
// system's 8-bit encoding (the locale's, on Linux), so UTF-8 without a mark
// may be misread. Lines end with CR LF, LF or CR; only the first
// kLanguageLineLimit characters of a line are kept.
//
// Entry lines read "key=value": the key starts the line and is followed
// directly by "="; the value is everything after the first "=", blanks
// included. Lines beginning with "//" are comments.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace orlin {

inline constexpr qsizetype kLanguageLineLimit = 4096;

// The lines of a language file's bytes, decoded as described above. A line
// break at the very end does not start another line; comments and empty
// lines are kept.
QStringList decodeLanguageLines(const QByteArray &bytes);

// The lines of the file at path (as decodeLanguageLines), or nothing when
// the file cannot be opened or read.
std::optional<QStringList> readLanguageFile(const QString &path);

// The lines without comment lines (beginning with "//") and empty lines.
QStringList withoutCommentsAndEmptyLines(const QStringList &lines);

// The value of the first line that begins with key + "="; the key itself
// when no line does or that line's value is empty. Keys are compared
// case-sensitively and the value is not trimmed.
QString translateFromLines(const QStringList &lines, const QString &key);

}  // namespace orlin
