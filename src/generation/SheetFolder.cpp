#include "SheetFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

namespace orlin {

namespace {

bool endsWithSeparator(const QString &s)
{
    // '/' everywhere, and the platform's own ('\\' on Windows).
    return s.endsWith(QLatin1Char('/')) || s.endsWith(QDir::separator());
}

}  // namespace

QString withTrailingSeparator(const QString &folder)
{
    if (endsWithSeparator(folder))
        return folder;
    return folder + QDir::separator();
}

QString sheetFolderPath(const QString &outputFolder, const QString &sheetName)
{
    return withTrailingSeparator(withTrailingSeparator(outputFolder) + sheetName);
}

bool createSingleLevel(const QString &folder, QString *reason)
{
    if (folder.isEmpty()) {
        if (reason)
            *reason = QStringLiteral("no folder given");
        return false;
    }
#ifdef Q_OS_WIN
    const std::filesystem::path path(folder.toStdWString());
#else
    const std::filesystem::path path(QFile::encodeName(folder).toStdString());
#endif
    // create_directory() makes one level and takes an existing folder as
    // done; unlike QDir::mkdir() it tells why it failed.
    std::error_code failure;
    std::filesystem::create_directory(path, failure);
    if (failure) {
        if (reason)
            *reason = QString::fromLocal8Bit(failure.message());
        return false;
    }
    return true;
}

bool proveWritable(const QString &sheetFolder, QString *error)
{
    // A name made up for this test alone: the folder may be the user's own
    // output folder, and a fixed name could be a file of theirs. The file
    // is created new, so what gets removed is only what this made.
    QTemporaryFile test(sheetFolder + QStringLiteral(".orlin-write-test-XXXXXX"));
    if (!test.open()) {
        if (error)
            *error = test.errorString();
        return false;
    }
    return true;  // removed as it goes
}

}  // namespace orlin
