#include "SheetRunPlan.h"

#include "PageFiles.h"
#include "SheetFolder.h"

#include <QDir>
#include <QFileInfo>

namespace orlin {

namespace {

QString typedPath(QString text, bool backslashIsSeparator)
{
    if (backslashIsSeparator)
        text.replace(QLatin1Char('\\'), QDir::separator());
    return text;
}

}  // namespace

SheetRunPlan planSheetRun(const SheetRunRequest &request, const SheetSettings &settings)
{
    const QString outputFolder = typedPath(request.outputFolder, request.backslashIsSeparator);
    const QString sheetName = typedPath(request.sheetName, request.backslashIsSeparator);

    SheetRunPlan plan;
    plan.sheetFolder = sheetFolderPath(outputFolder, sheetName);
    plan.firstPage = pageFilePath(plan.sheetFolder, 1, settings);

    switch (request.createOutput) {
    case OutputFolderCreation::SingleLevel:
        // A folder that cannot be made shows up when readySheetFolder()
        // makes the sheet folder in it, and is named with that folder.
        createSingleLevel(withTrailingSeparator(outputFolder));
        break;
    case OutputFolderCreation::WholePath:
        if (!QDir().mkpath(outputFolder)) {
            plan.error =
                QStringLiteral("cannot create the output folder %1").arg(QDir::toNativeSeparators(outputFolder));
            return plan;
        }
        break;
    }
    plan.firstPageExists = QFileInfo::exists(plan.firstPage);
    return plan;
}

SheetFolderReady readySheetFolder(const QString &sheetFolder)
{
    SheetFolderReady ready;
    QString reason;
    // Only the last level: a missing output folder was the planner's to
    // make. A folder that cannot be made is named as such, with the
    // system's reason; the write test could only say the folder is missing.
    if (!createSingleLevel(sheetFolder, &reason)) {
        ready.error =
            QStringLiteral("cannot create the sheet folder %1: %2").arg(QDir::toNativeSeparators(sheetFolder), reason);
        return ready;
    }
    ready.ok = proveWritable(sheetFolder, &reason);
    if (!ready.ok)
        ready.error = QStringLiteral("cannot write to %1: %2").arg(QDir::toNativeSeparators(sheetFolder), reason);
    return ready;
}

}  // namespace orlin
