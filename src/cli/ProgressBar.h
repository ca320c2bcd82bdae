#pragma once

#include <QString>

#include <cstdio>

namespace orlin::cli {

// A one-line progress bar on a terminal, redrawn in place. Draws nothing
// when the stream is not a terminal, so logs and pipes stay clean.
class ProgressBar {
public:
    explicit ProgressBar(std::FILE *stream, bool enabled);
    ~ProgressBar();

    // A run of several sheets shows "sheet 3/12" before the bar of the
    // current one; a run of one sheet (sheetCount 1, the default) shows the
    // bar alone.
    void setSheet(int sheet, int sheetCount);
    void update(int imagesDone, int imageCount, int page, int pageCount);
    void clear();  // removes the bar before other output

private:
    std::FILE *stream_;
    bool active_;
    int sheet_ = 1;
    int sheetCount_ = 1;
    int lastWidth_ = 0;
    QString lastText_;
};

}  // namespace orlin::cli
