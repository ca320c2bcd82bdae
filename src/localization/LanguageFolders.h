#pragma once

// Where the program looks for language files and for the translation
// template, and where a translator's file goes when the program's own
// folder cannot take it.

#include <QString>
#include <QStringList>

namespace orlin {

struct LanguageFolders {
    // "Languages" beside the executable: a build, or a program unpacked
    // into one folder.
    QString besideProgram;
    // <prefix>/share/orlin-contact-sheet/Languages of an installed program,
    // found from the executable's <prefix>/bin.
    QString installed;
    // The user's own: $XDG_DATA_HOME/orlin-contact-sheet/Languages.
    QString user;

    // The folders of the running program.
    static LanguageFolders standard();

    // The order in which they are searched; a later folder wins for the
    // same language.
    QStringList searchOrder() const { return {besideProgram, installed, user}; }
    // The folders the program brings its own files in, first choice first.
    QStringList programFolders() const { return {besideProgram, installed}; }
};

}  // namespace orlin
