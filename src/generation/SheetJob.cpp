#include "SheetJob.h"

#include "PageFiles.h"
#include "PageFonts.h"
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

    const int threads = job.threads > 0 ? job.threads : std::max(1, QThread::idealThreadCount());
    ThumbnailPipeline pipeline(thumbnailRequests(job, settings), threads);

    for (int page = 1; page <= g.pageCount; ++page) {
        QImage image = renderer.beginPage(page);
        if (image.isNull()) {
            const QSize size = pageSize(g, page);
            result.outcome = SheetOutcome::Failed;
            result.error =
                QStringLiteral("not enough memory for a page of %1 x %2 pixels").arg(size.width()).arg(size.height());
            return result;
        }
        int column = 1;
        int row = 1;
        for (int cell = 1; cell <= g.perPage; ++cell) {
            const int index = g.perPage * (page - 1) + cell - 1;
            if (index >= count)
                break;
            if (callbacks.cancelRequested && callbacks.cancelRequested()) {
                result.outcome = SheetOutcome::Cancelled;
                return result;
            }
            if (callbacks.imageStarted)
                callbacks.imageStarted(index, overallPercent(index, count));
            const Thumbnail thumbnail = pipeline.take(index, callbacks.imageProgress);
            if (thumbnail.isBlank())
                ++result.blankImages;
            renderer.drawCell(image, column, row, thumbnail.image, job.entries[size_t(index)].fileName());
            ++result.imagesDrawn;
            if (cell % g.columns != 0) {
                ++column;
            } else {
                column = 1;
                ++row;
            }
        }
        renderer.drawFooter(image);

        const QString path = pageFilePath(job.sheetFolder, page, settings);
        QString error;
        if (!writePageFile(image, path, settings, &error)) {
            result.outcome = SheetOutcome::WriteFailed;
            result.failedPath = path;
            result.error = error;
            return result;
        }
        ++result.pagesWritten;
        if (callbacks.pageWritten)
            callbacks.pageWritten(page, path);
    }
    return result;
}

}  // namespace orlin
