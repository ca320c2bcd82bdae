/*
 * Draws a one-line progress bar with carriage returns, repainting only when its text changes and
 * erasing it by overwriting the line with spaces. setSheet sets the "sheet n/m" prefix that later
 * update calls show. clear, which the destructor also runs, wipes the line so the next output
 * starts at column 0.
 */
#include "ProgressBar.h"

#ifdef _WIN32
#include <io.h>
#define ORLIN_ISATTY _isatty
#define ORLIN_FILENO _fileno
#else
#include <unistd.h>
#define ORLIN_ISATTY isatty
#define ORLIN_FILENO fileno
#endif

namespace orlin::cli {

ProgressBar::ProgressBar(std::FILE *stream, bool enabled)
    : stream_(stream),
      active_(enabled && ORLIN_ISATTY(ORLIN_FILENO(stream)))
{}

ProgressBar::~ProgressBar() { clear(); }

void ProgressBar::setSheet(int sheet, int sheetCount)
{
    sheet_ = sheet;
    sheetCount_ = sheetCount;
}

void ProgressBar::update(int imagesDone, int imageCount, int page, int pageCount)
{
    // An image count of 0 or less would divide by zero below.
    if (!active_ || imageCount <= 0)
        return;
    constexpr int kBarWidth = 30;
    // Integer division rounds down: 7 of 20 images fill 7*30/20 = 10 of 30 places and show 35%.
    const int filled = imagesDone * kBarWidth / imageCount;
    QString text = QStringLiteral("[%1%2] %3% %4/%5 images, page %6/%7")
                       .arg(QString(filled, QLatin1Char('#')), QString(kBarWidth - filled, QLatin1Char(' ')))
                       .arg(imagesDone * 100 / imageCount)
                       .arg(imagesDone)
                       .arg(imageCount)
                       .arg(page)
                       .arg(pageCount);
    if (sheetCount_ > 1)
        text.prepend(QStringLiteral("sheet %1/%2 ").arg(sheet_).arg(sheetCount_));
    if (text == lastText_)
        return;
    lastText_ = text;
    // Remembered so clear() knows how many columns to blank.
    lastWidth_ = int(text.size());
    std::fprintf(stream_, "\r%s", text.toLocal8Bit().constData());
    std::fflush(stream_);
}

void ProgressBar::clear()
{
    if (!active_ || lastWidth_ == 0)
        return;
    // Spaces of the last width, then a return, leave the cursor at the start of an empty line.
    std::fprintf(stream_, "\r%*s\r", lastWidth_, "");
    std::fflush(stream_);
    lastWidth_ = 0;
    lastText_.clear();
}

}  // namespace orlin::cli
