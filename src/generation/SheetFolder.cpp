#include "SheetFolder.h"

#include <QDir>
#include <QFile>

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

bool createSingleLevel(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    QDir dir;
    return dir.exists(folder) || dir.mkdir(folder);
}

bool proveWritable(const QString &sheetFolder, QString *error)
{
    QFile test(sheetFolder + QStringLiteral("test.txt"));
    if (!test.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (error)
            *error = test.errorString();
        return false;
    }
    test.close();
    test.remove();
    return true;
}

}  // namespace orlin
