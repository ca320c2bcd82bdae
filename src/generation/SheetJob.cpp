/*
 * Runs a contact-sheet job on a sanitized copy of the settings. PageRenderer provides the layout,
 * and a ThumbnailPipeline decodes every entry in the background. The loop walks page by page and
 * cell by cell, taking each thumbnail in order and drawing it on a surface from PageOutput.
 * Counters in the result grow as it goes. A failure to begin or end a page, or to finish, returns
 * at once with the failure copied in. Cancel is checked only before each image.
 */
#include "SheetJob.h"

#include "PageFonts.h"
#include "PageOutput.h"
#include "PageRenderer.h"
#include "ThumbnailPipeline.h"

#include <QThread>

namespace orlin {

namespace {

std::vector<ThumbnailRequest> thumbnailRequests(const SheetJobSpec &job, const SheetSettings &settings)
{
    std::vector<ThumbnailRequest> requests;
    requests.reserve(job.entries.size());
    for (const SelectionEntry &e : job.entries)
        requests.push_back({e.path, settings.MaxTh, e.rotationDegrees(), toQRgb(settings.CellCol)});
    return requests;
}

}  // namespace

SheetJobResult runSheetJob(const SheetJobSpec &job, const SheetJobCallbacks &callbacks)
{
    SheetJobResult result;
    const int count = int(job.entries.size());
    if (count == 0)
        return result;

    SheetSettings settings = job.settings;
    sanitize(settings);
    const PageRenderer renderer(settings, job.sheetName, count, job.dpi > 0 ? job.dpi : logicalDpi());
    const SheetGeometry &g = renderer.geometry();
    result.pageCount = g.pageCount;

    // A threads value of 0 means one per ideal thread, but never fewer than one.
    const int threads = job.threads > 0 ? job.threads : std::max(1, QThread::idealThreadCount());
    ThumbnailPipeline pipeline(thumbnailRequests(job, settings), threads);

    // Every page is counted as written when its file is complete: a file
    // per page as it is written, a document's pages when it is finished.
    const PageOutput::PageWritten written = [&result, &callbacks](int page, const QString &path) {
        ++result.pagesWritten;
        if (callbacks.pageWritten)
            callbacks.pageWritten(page, path);
    };
    const auto failed = [&result](const PageOutputFailure &failure) {
        // Out of memory counts as Failed, any other output failure as WriteFailed; returning a
        // copy of result lets each failure point end the run with it.
        result.outcome = failure.outOfMemory ? SheetOutcome::Failed : SheetOutcome::WriteFailed;
        result.failedPath = failure.path;
        result.error = failure.reason;
        return result;
    };
    const std::unique_ptr<PageOutput> output = makePageOutput(settings, job.sheetFolder, job.sheetName);

    for (int page = 1; page <= g.pageCount; ++page) {
        // A null surface means the page could not be begun, and the reason is in failure().
        PageSurface *surface = output->beginPage(page, pageSize(g, page));
        if (!surface)
            return failed(output->failure());
        renderer.drawPageStart(*surface, page);
        int column = 1;
        int row = 1;
        for (int cell = 1; cell <= g.perPage; ++cell) {
            // Cells fill pages in order: with 12 per page, cell 1 of page 2 is index 12.
            const int index = g.perPage * (page - 1) + cell - 1;
            // Only the last page can run out of entries before its cells do.
            if (index >= count)
                break;
            if (callbacks.cancelRequested && callbacks.cancelRequested()) {
                result.outcome = SheetOutcome::Cancelled;
                // Returning here skips endPage(), so the page being drawn is never written.
                return result;
            }
            if (callbacks.imageStarted)
                callbacks.imageStarted(index, overallPercent(index, count));
            const Thumbnail thumbnail = pipeline.take(index, callbacks.imageProgress);
            if (thumbnail.isBlank())
                ++result.blankImages;
            renderer.drawCell(*surface, column, row, thumbnail.image, job.entries[size_t(index)].fileName());
            ++result.imagesDrawn;
            // Cells go row by row: with 4 columns, cell 4 ends row 1 and cell 5 starts column 1 of
            // row 2.
            if (cell % g.columns != 0) {
                ++column;
            } else {
                column = 1;
                ++row;
            }
        }
        renderer.drawFooter(*surface);
        // written is passed so the output reports a page only once its file is complete.
        if (!output->endPage(page, written))
            return failed(output->failure());
    }
    // finish() completes output written at the end, such as a document whose pages are reported
    // only then.
    if (!output->finish(written))
        return failed(output->failure());
    return result;
}

}  // namespace orlin
