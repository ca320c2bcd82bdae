/*
 * Derives the three language folders from the executable's own folder and the user's generic data
 * location; the installed folder is cleaned so that the "/.." step is resolved into a plain path.
 */
#include "LanguageFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace orlin {

LanguageFolders LanguageFolders::standard()
{
    const QString programDir = QCoreApplication::applicationDirPath();
    LanguageFolders folders;
    folders.besideProgram = QDir(programDir).filePath(QStringLiteral("Languages"));
    folders.installed = QDir::cleanPath(programDir + QStringLiteral("/../share/orlin-contact-sheet/Languages"));
    folders.user = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                   QStringLiteral("/orlin-contact-sheet/Languages");
    return folders;
}

}  // namespace orlin
