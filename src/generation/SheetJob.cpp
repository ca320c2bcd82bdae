#include "SheetJob.h"

#include "PageFiles.h"
#include "PageFonts.h"
#include "PageRenderer.h"
#include "ThumbnailPipeline.h"

#include <QThread>

namespace orlin {

namespace {

std::vector<ThumbnailRequest> thumbnailRequests(const SheetJobSpec &spec, const SheetSettings &settings)
{
    std::vector<ThumbnailRequest> requests;
    requests.reserve(spec.entries.size());
    for (const SelectionEntry &e : spec.entries)
        requests.push_back({e.path, settings.MaxTh, e.rotationDegrees(), toQRgb(settings.CellCol)});
    return requests;
}

}  // namespace

SheetJobResult runSheetJob(const SheetJobSpec &spec, const SheetJobCallbacks &callbacks)
{
    SheetJobResult result;
    const int count = int(spec.entries.size());
    if (count == 0)
        return result;

    SheetSettings settings = spec.settings;
    sanitize(settings);
    const PageRenderer renderer(settings, spec.sheetName, count, spec.dpi > 0 ? spec.dpi : logicalDpi());
    const SheetGeometry &g = renderer.geometry();
    result.pageCount = g.pageCount;

    const int threads = spec.threads > 0 ? spec.threads : std::max(1, QThread::idealThreadCount());
    ThumbnailPipeline pipeline(thumbnailRequests(spec, settings), threads);

    for (int page = 1; page <= g.pageCount; ++page) {
        QImage image = renderer.beginPage(page);
        if (image.isNull()) {
            const QSize size = pageSize(g, page);
            result.outcome = SheetOutcome::Failed;
            result.error = QStringLiteral("not enough memory for a page of %1 x %2 pixels")
                               .arg(size.width())
                               .arg(size.height());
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
            renderer.drawCell(image, column, row, thumbnail.image, spec.entries[size_t(index)].fileName());
            ++result.imagesDrawn;
            if (cell % g.columns != 0) {
                ++column;
            } else {
                column = 1;
                ++row;
            }
        }
        renderer.drawFooter(image);

        const QString path = pageFilePath(spec.sheetFolder, page, settings);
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
