#include "ReaderSupport.h"
#include "Readers.h"

#include <gif_lib.h>

#include <QRect>

#include <algorithm>
#include <array>
#include <vector>

namespace orlin::imageio::detail {

namespace {

// An LZW code of w bits stands for at most about 2^w pixels, so the data
// gives at most some 4096 pixels per 12 bits, 2731 per byte: a frame that
// declares more pixels than a little over that many times what is left of
// the file cannot be in it. The slack is one code's worth.
constexpr qint64 kLzwMaxPixelsPerByte = 3000;
constexpr qint64 kLzwSlack = 4096;

struct GifCloser {
    void operator()(GifFileType *gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifPtr = std::unique_ptr<GifFileType, GifCloser>;

// giflib pulls the file through here; fewer bytes than asked is its end.
int readFromCursor(GifFileType *gif, GifByteType *buffer, int length)
{
    auto *cursor = static_cast<ByteCursor *>(gif->UserData);
    if (length <= 0)
        return 0;
    try {
        return int(cursor->read(buffer, length));
    } catch (...) {
        return 0;  // out of memory reading: the file ends here as far as giflib knows
    }
}

QString gifError(int code)
{
    const char *text = GifErrorString(code);
    return text ? QString::fromLatin1(text) : QStringLiteral("cannot decode GIF");
}

// The 256-entry lookup from colour index to pixel. Indices past the end of
// a short colour map are black, as most viewers show them.
std::array<QRgb, 256> makePalette(const ColorMapObject *map, int transparentIndex)
{
    std::array<QRgb, 256> palette;
    palette.fill(qRgb(0, 0, 0));
    if (map && map->Colors) {
        const int count = std::clamp(map->ColorCount, 0, 256);
        for (int i = 0; i < count; ++i)
            palette[size_t(i)] = qRgb(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
    } else {
        // A file without any colour map: a grey ramp shows the picture.
        for (int i = 0; i < 256; ++i)
            palette[size_t(i)] = qRgb(i, i, i);
    }
    if (transparentIndex >= 0 && transparentIndex < 256)
        palette[size_t(transparentIndex)] = qRgba(0, 0, 0, 0);
    return palette;
}

// The rows of an interlaced frame arrive in four passes: every 8th row from
// 0, every 8th from 4, every 4th from 2, every 2nd from 1.
std::vector<int> rowOrder(int height, bool interlaced)
{
    std::vector<int> order;
    order.reserve(size_t(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            order.push_back(y);
        return order;
    }
    static constexpr int start[] = {0, 4, 2, 1};
    static constexpr int step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (int y = start[pass]; y < height; y += step[pass])
            order.push_back(y);
    }
    return order;
}


}  // namespace

LoadResult readGif(ByteSource &source, const LoadOptions &options, RowSink &sink)
{
    ByteCursor cursor(source);
    int error = 0;
    GifPtr gif(DGifOpen(&cursor, readFromCursor, &error));
    if (!gif)
        return failed(gifError(error));

    // Walk the records up to the first image, remembering the transparent
    // index of the Graphics Control Extension that belongs to it.
    int transparentIndex = -1;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR)
            return failed(gifError(gif->Error));
        if (record == IMAGE_DESC_RECORD_TYPE)
            break;
        if (record == TERMINATE_RECORD_TYPE)
            return failed(QStringLiteral("GIF holds no image"));
        if (record != EXTENSION_RECORD_TYPE)
            return failed(QStringLiteral("unexpected GIF record"));

        int code = 0;
        GifByteType *block = nullptr;
        if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR)
            return failed(gifError(gif->Error));
        if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
            transparentIndex = (block[1] & 0x01) ? int(block[4]) : -1;
        while (block) {
            if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR)
                return failed(gifError(gif->Error));
        }
    }

    if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
        return failed(gifError(gif->Error));
    const GifImageDesc &desc = gif->Image;
    const QRect frame(desc.Left, desc.Top, desc.Width, desc.Height);
    QSize screen(gif->SWidth, gif->SHeight);
    if (screen.isEmpty())
        screen = QSize(frame.right() + 1, frame.bottom() + 1);  // a broken screen descriptor
    if (frame.isEmpty())
        return failed(QStringLiteral("GIF frame is empty"), screen);
    const auto tooLarge = [](QSize size) {
        return size.width() > kMaxImageSide || size.height() > kMaxImageSide ||
               qint64(size.width()) * size.height() > kMaxImagePixels;
    };
    if (tooLarge(screen) || tooLarge(frame.size()))
        return failed(QStringLiteral("image too large"), screen);
    // Each of the frame's rows is put at the screen's width, so a thin frame
    // on a vast screen costs its rows times that width: bounded by the data
    // like the frame's own pixels.
    const qint64 dataBound = kLzwMaxPixelsPerByte * cursor.remaining() + kLzwSlack;
    if (qint64(frame.width()) * frame.height() > dataBound ||
        qint64(std::max(frame.width(), screen.width())) * frame.height() > dataBound)
        return failed(QStringLiteral("image too large for its data"), screen);

    // Outside the frame the screen is transparent; inside it, rows the file
    // fails to deliver show the background.
    const QRect visible = frame.intersected(QRect(QPoint(0, 0), screen));
    const bool hasAlpha = transparentIndex >= 0 || visible != QRect(QPoint(0, 0), screen);
    const auto inFrame = [&visible](int y) { return !visible.isEmpty() && y >= visible.top() && y <= visible.bottom(); };
    const QRgb transparent = qRgba(0, 0, 0, 0);
    if (!sink.start(screen, screen, hasAlpha))
        return failed(QStringLiteral("image too large"), screen);

    const std::array<QRgb, 256> palette = makePalette(desc.ColorMap ? desc.ColorMap : gif->SColorMap, transparentIndex);
    const std::vector<int> order = rowOrder(frame.height(), desc.Interlace);
    std::vector<GifPixelType> line(size_t(frame.width()));
    std::vector<QRgb> row(size_t(screen.width()), transparent);
    ProgressReporter progress(options.progress);
    progress.report(0, 1);

    // Only the first frame is read: the loop ends with its last row and the
    // rest of an animation is never touched. An interlaced frame's rows come
    // pass by pass, each put straight at its place.
    size_t delivered = 0;
    QString failure;
    for (; delivered < order.size(); ++delivered) {
        if (options.cancelled())
            return cancelledLoad(screen);
        if (DGifGetLine(gif.get(), line.data(), frame.width()) == GIF_ERROR) {
            failure = gifError(gif->Error);
            break;
        }
        const int y = frame.top() + order[delivered];
        if (inFrame(y)) {
            for (int x = visible.left(); x <= visible.right(); ++x)
                row[size_t(x)] = palette[line[size_t(x - frame.left())]];
            sink.putRow(y, row.data());
        }
        progress.report(qint64(delivered) + 1, qint64(order.size()));
    }
    if (delivered == 0)
        return failed(failure, screen);

    // The rest of the screen: transparent rows above and below the frame,
    // and, in a frame narrower than the screen, the background for the
    // frame's rows that never came (a full-width row the sink fills itself).
    for (int y = 0; y < screen.height(); ++y) {
        if (options.cancelled())
            return cancelledLoad(screen);
        if (!inFrame(y))
            sink.putUniformRow(y, transparent, screen.width());
    }
    if (delivered < order.size() && visible.width() < screen.width()) {
        std::fill(row.begin(), row.end(), transparent);
        std::fill_n(row.begin() + visible.left(), visible.width(), options.background);
        for (size_t i = delivered; i < order.size(); ++i) {
            if (options.cancelled())
                return cancelledLoad(screen);
            const int y = frame.top() + order[i];
            if (inFrame(y))
                sink.putRow(y, row.data());
        }
    }
    if (delivered < order.size())
        return rowsResult(LoadStatus::Partial, screen, failure);
    progress.finish();
    return rowsResult(LoadStatus::Ok, screen);
}

}  // namespace orlin::imageio::detail
