/*
 * Makes one sheet in two calls. placeSheet works out where the pages go and decides Draw, Keep or
 * Fail. drawSheet is called only after Draw: it readies the sheet folder, runs the sheet job with
 * progress on the bar, and turns every outcome but Completed into one failure line.
 */
#include "OneSheet.h"

#include <QDir>

#include <algorithm>

namespace orlin::cli {

SheetPlace placeSheet(const CliOptions &options, const QString &sheetName)
{
    // The output folder is created when missing; the sheet folder is one
    // level under it. The texts are taken literally: a backslash is a
    // file-name character here, not the desktop's separator.
    SheetRunRequest request;
    request.outputFolder = options.outputFolder;
    request.sheetName = sheetName;
    request.createOutput = OutputFolderCreation::WholePath;
    // Only the output folder, with its parents, is created at this stage; the sheet folder waits
    // for drawSheet.
    request.backslashIsSeparator = false;

    SheetPlace place;
    place.plan = planSheetRun(request, options.settings);
    if (!place.plan.ok()) {
        place.message = place.plan.error;
        return place;
    }
    // An existing first page blocks drawing unless --overwrite is given; the message names that
    // page in native spelling.
    if (place.plan.firstPageExists && !options.overwrite) {
        place.verdict = SheetPlace::Verdict::Keep;
        place.message = QStringLiteral("%1 exists already; give --overwrite to replace the sheet")
                            .arg(QDir::toNativeSeparators(place.plan.firstPage));
        return place;
    }
    place.verdict = SheetPlace::Verdict::Draw;
    return place;
}

DrawnSheet drawSheet(const CliOptions &options, const QString &sheetName, const SheetPlace &place,
                     const std::vector<SelectionEntry> &entries, ProgressBar &bar, const std::atomic<bool> *cancel)
{
    DrawnSheet drawn;
    const SheetFolderReady ready = readySheetFolder(place.plan.sheetFolder);
    if (!ready.ok) {
        drawn.failure = ready.error;
        return drawn;
    }

    SheetJobSpec job;
    job.settings = options.settings;
    job.sheetName = sheetName;
    job.sheetFolder = place.plan.sheetFolder;
    job.entries = entries;
    job.threads = options.threads;

    const int count = int(entries.size());
    const int perPage = options.settings.ColumnsNr * options.settings.RowsNr;
    // The page count rounds up. For example, 23 entries at 4 columns by 5 rows (20 per page) give
    // (23 + 19) / 20 = 2 pages.
    const int pageCount = (count + perPage - 1) / perPage;
    SheetJobCallbacks callbacks;
    if (cancel)
        callbacks.cancelRequested = [cancel] { return cancel->load(); };
    // The bar's page is worked out from the image index: with 20 per page, index 20 shows page 2.
    callbacks.imageStarted = [&](int index, int) { bar.update(index, count, index / perPage + 1, pageCount); };
    callbacks.pageWritten = [&](int page, const QString &) {
        // min keeps the count within the total on a short last page: after page 2 of 23 entries it
        // shows 23, not 40.
        bar.update(std::min(count, page * perPage), count, page, pageCount);
    };
    // This is set before the job runs, so the caller still reports skipped files when the job
    // fails or is cancelled.
    drawn.pageLoopRan = true;
    drawn.result = runSheetJob(job, callbacks);
    // The bar is cleared before any failure line is composed, so the caller's messages start on a
    // clean line.
    bar.clear();

    const SheetJobResult &result = drawn.result;
    switch (result.outcome) {
    case SheetOutcome::Completed: break;
    case SheetOutcome::Cancelled:
        drawn.failure =
            QStringLiteral("cancelled; %1 of %2 pages written").arg(result.pagesWritten).arg(result.pageCount);
        break;
    case SheetOutcome::WriteFailed:
        drawn.failure =
            QStringLiteral("could not write %1: %2").arg(QDir::toNativeSeparators(result.failedPath), result.error);
        break;
    case SheetOutcome::Failed: drawn.failure = result.error; break;
    }
    return drawn;
}

}  // namespace orlin::cli
