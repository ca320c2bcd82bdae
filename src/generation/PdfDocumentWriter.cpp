/*
 * Writes a PDF while keeping only the current page's drawing in memory. The first beginPage opens
 * the file and reserves the catalog and page-tree object numbers, so each page object can name its
 * parent before the tree is written. endPage compresses the page content, writes the page at once
 * and keeps only its object number. finish writes the fonts gathered over all pages, the page
 * tree, the catalog and an information object, then commits. An error, once recorded here or in
 * the object writer, makes later calls return null or false.
 */
#include "PdfDocumentWriter.h"

#include "PdfSyntax.h"

namespace orlin::pdf {

PdfDocumentWriter::PdfDocumentWriter(const QString &path, const QString &title, int jpegQuality)
    : writer_(path),
      fonts_(writer_),
      title_(title),
      quality_(jpegQuality)
{}

PdfDocumentWriter::~PdfDocumentWriter() = default;

// This class's own reason takes precedence over the object writer's.
const QString &PdfDocumentWriter::error() const { return error_.isEmpty() ? writer_.error() : error_; }

PageSurface *PdfDocumentWriter::beginPage(QSize size)
{
    if (!opened_) {
        // The file is made with the first page, so a run that makes no page
        // leaves nothing.
        if (!writer_.open())
            return nullptr;
        opened_ = true;
        catalog_ = writer_.newObject();
        pageTree_ = writer_.newObject();
    }
    if (writer_.failed() || !error_.isEmpty())
        return nullptr;
    // Assigning replaces any page that was begun but never ended, without writing it.
    page_ = std::make_unique<PdfPageSurface>(writer_, fonts_, size, quality_);
    return page_.get();
}

bool PdfDocumentWriter::endPage()
{
    if (!page_)
        return false;
    // page_ is moved out first, so the page counts as closed whether this call succeeds or fails.
    const std::unique_ptr<PdfPageSurface> page = std::move(page_);
    if (!page->error().isEmpty()) {
        error_ = page->error();
        return false;
    }
    // MediaBox is in points at 0.75 per pixel, so a 1000 x 800 pixel page becomes 750 x 600
    // points.
    const QSize size = page->size();
    const int content = writer_.newObject();
    const int object = writer_.newObject();
    writer_.writeStream(content, "/Filter /FlateDecode", flate(page->content()));
    writer_.write(object, "<< /Type /Page /Parent " + QByteArray::number(pageTree_) + " 0 R /MediaBox [0 0 " +
                              number(size.width() * 0.75) + ' ' + number(size.height() * 0.75) + "] /Resources " +
                              page->resources() + " /Contents " + QByteArray::number(content) + " 0 R >>");
    pageObjects_.push_back(object);
    return !writer_.failed();
}

bool PdfDocumentWriter::finish()
{
    // A reason is set here only when neither this class nor the object writer already holds one.
    if (!opened_ || page_ || !error_.isEmpty()) {
        if (error_.isEmpty() && writer_.error().isEmpty())
            error_ = page_ ? QStringLiteral("a page was not finished") : QStringLiteral("the document has no page");
        return false;
    }
    // The fonts are written last because their widths and subsets depend on the glyphs used on
    // every page.
    fonts_.writeAll();
    QByteArray kids;
    for (const int page : pageObjects_)
        kids += QByteArray::number(page) + " 0 R ";
    // /Count is the number of pages that were ended.
    writer_.write(pageTree_, "<< /Type /Pages /Kids [ " + kids + "] /Count " +
                                 QByteArray::number(qint64(pageObjects_.size())) + " >>");
    writer_.write(catalog_, "<< /Type /Catalog /Pages " + QByteArray::number(pageTree_) + " 0 R >>");
    const int info = writer_.newObject();
    QByteArray information = "<< /Producer " + textString(QStringLiteral("Orlin Contact Sheet"));
    if (!title_.isEmpty())
        information += " /Title " + textString(title_);
    writer_.write(info, information + " >>");
    return writer_.commit(catalog_, info);
}

}  // namespace orlin::pdf
