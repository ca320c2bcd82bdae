/*
 * Implements the two page outputs that makePageOutput picks by the settings' format. The image
 * output allocates a raster image per page, hands out a RasterPageSurface over it, encodes it to
 * its own file in endPage, and reports the page there. The PDF output forwards each call to a
 * PdfDocumentWriter and reports every page only after finish() succeeds. In both outputs, a
 * failing call fills the shared failure_ record and returns null or false.
 */
#include "PageOutput.h"

#include "PageFiles.h"
#include "PdfDocumentWriter.h"
#include "RasterPageSurface.h"

#include <QImage>

#include <optional>

namespace orlin {

namespace {

// Each page drawn into an image and written as a file of its own.
class ImageFilesOutput final : public PageOutput {
public:
    ImageFilesOutput(const SheetSettings &settings, const QString &sheetFolder)
        : settings_(settings),
          sheetFolder_(sheetFolder)
    {}

    PageSurface *beginPage(int, QSize size) override
    {
        // A surface left from an earlier page is destroyed before its image is replaced, so no
        // surface refers to pixels that are going away.
        surface_.reset();
        image_ = makeRasterPage(size);
        // A null image means the allocation failed, so the failure is marked as out of memory with
        // no path, since no file was touched.
        if (image_.isNull()) {
            failure_ = {
                true, QString(),
                QStringLiteral("not enough memory for a page of %1 x %2 pixels").arg(size.width()).arg(size.height())};
            return nullptr;
        }
        // The surface is built in place over image_, so the returned pointer stays valid until
        // endPage() or the next beginPage() resets it.
        surface_.emplace(image_);
        return &*surface_;
    }

    bool endPage(int page, const PageWritten &written) override
    {
        surface_.reset();  // the painting ends before the pixels are read
        const QString path = pageFilePath(sheetFolder_, page, settings_);
        QString error;
        const bool ok = writePageFile(image_, path, settings_, &error);
        // The pixels are released whether or not the write succeeded, so at most one page image is
        // held at a time.
        image_ = QImage();
        if (!ok) {
            failure_ = {false, path, error};
            return false;
        }
        if (written)
            written(page, path);
        return true;
    }

    // Each page was already written and reported in endPage, so nothing is left to complete.
    bool finish(const PageWritten &) override { return true; }

private:
    SheetSettings settings_;
    QString sheetFolder_;
    QImage image_;
    std::optional<RasterPageSurface> surface_;
};

// Every page into one PDF document. Its pages count as written once the
// document is complete: before that there is no file to open.
class PdfDocumentOutput final : public PageOutput {
public:
    PdfDocumentOutput(const QString &path, const QString &title, int jpegQuality)
        : path_(path),
          document_(path, title, jpegQuality)
    {}

    PageSurface *beginPage(int, QSize size) override
    {
        PageSurface *surface = document_.beginPage(size);
        if (!surface)
            failure_ = {false, path_, document_.error()};
        return surface;
    }

    // A page inside an unfinished document is not yet a file anyone can open, so nothing is
    // reported here.
    bool endPage(int, const PageWritten &) override
    {
        if (document_.endPage())
            return true;
        failure_ = {false, path_, document_.error()};
        return false;
    }

    bool finish(const PageWritten &written) override
    {
        if (!document_.finish()) {
            failure_ = {false, path_, document_.error()};
            return false;
        }
        if (written) {
            // Every page shares the one document path and is reported only after the document was
            // completed.
            for (int page = 1; page <= document_.pageCount(); ++page)
                written(page, path_);
        }
        return true;
    }

private:
    QString path_;
    pdf::PdfDocumentWriter document_;
};

}  // namespace

std::unique_ptr<PageOutput> makePageOutput(const SheetSettings &settings, const QString &sheetFolder,
                                           const QString &title)
{
    // The PDF output takes the page-1 path as its single document path, and only this branch uses
    // the title.
    if (settings.OutputFormat == OutputPdf)
        return std::make_unique<PdfDocumentOutput>(pageFilePath(sheetFolder, 1, settings), title, settings.JPEG_Q);
    return std::make_unique<ImageFilesOutput>(settings, sheetFolder);
}

}  // namespace orlin
