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

    void update(int imagesDone, int imageCount, int page, int pageCount);
    void clear();  // removes the bar before other output

private:
    std::FILE *stream_;
    bool active_;
    int lastWidth_ = 0;
    QString lastText_;
};

}  // namespace orlin::cli
