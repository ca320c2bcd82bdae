#pragma once

// Where a run's pages go, by the settings' format: a file per page
// (index1.jpg, index2.bmp, index3.png, ...), written as each page is
// finished, or one PDF document (index.pdf) that takes every page in order
// and appears only once complete. The page loop draws on the surface it is
// given and never asks which.

#include "PageSurface.h"
#include "settings/SheetSettings.h"

#include <QSize>
#include <QString>

#include <functional>
#include <memory>

namespace orlin {

struct PageOutputFailure {
    bool outOfMemory = false;  // a page could not be allocated; otherwise a write failed
    QString path;              // the file that could not be written
    QString reason;            // the system's or the encoder's
};

class PageOutput {
public:
    // Page (1-based) now lies complete in the file at path.
    using PageWritten = std::function<void(int page, const QString &path)>;

    virtual ~PageOutput() = default;

    // The surface to draw page (1-based) of size pixels on, valid until
    // endPage(). Null on failure (see failure()).
    virtual PageSurface *beginPage(int page, QSize size) = 0;
    // Puts the page drawn since beginPage() out. False on failure.
    virtual bool endPage(int page, const PageWritten &written) = 0;
    // After the last page: completes what holds the pages. False on failure.
    virtual bool finish(const PageWritten &written) = 0;

    const PageOutputFailure &failure() const { return failure_; }

protected:
    PageOutputFailure failure_;
};

// The output of settings (sanitized) into sheetFolder (ending in a
// separator); title names a document's sheet. Nothing is created before
// the first page begins, and an output destroyed before finish() leaves
// nothing of a document behind.
std::unique_ptr<PageOutput> makePageOutput(const SheetSettings &settings, const QString &sheetFolder,
                                           const QString &title);

}  // namespace orlin
