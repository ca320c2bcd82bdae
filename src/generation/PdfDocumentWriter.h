#pragma once

// A PDF document of contact-sheet pages, written page by page as they are
// drawn: every image goes to the file when it is drawn, every page when it
// is finished, the fonts and the page tree once all pages are in. Memory
// stays that of one page's drawing commands, whatever the page count. The
// file appears at its path only when finish() succeeds.

#include "PdfFonts.h"
#include "PdfObjectWriter.h"
#include "PdfPageSurface.h"

#include <QSize>
#include <QString>

#include <memory>
#include <vector>

namespace orlin::pdf {

class PdfDocumentWriter {
public:
    // title: the document's title, left out when empty. jpegQuality: the
    // images' JPEG quality.
    PdfDocumentWriter(const QString &path, const QString &title, int jpegQuality);
    ~PdfDocumentWriter();

    // A new page of size pixels (size x 3/4 points) to draw on, valid until
    // endPage(). Null on failure, with the reason in error().
    PageSurface *beginPage(QSize size);
    // Writes the page drawn since beginPage() to the file.
    bool endPage();
    // Writes the fonts, the page tree and the catalog, and puts the file in
    // place. False with the reason in error(); the temporary file is gone.
    bool finish();

    int pageCount() const { return int(pageObjects_.size()); }
    const QString &error() const;

private:
    PdfObjectWriter writer_;
    PdfFonts fonts_;
    QString title_;
    int quality_;
    bool opened_ = false;
    int catalog_ = 0;
    int pageTree_ = 0;
    std::vector<int> pageObjects_;
    std::unique_ptr<PdfPageSurface> page_;
    QString error_;
};

}  // namespace orlin::pdf
