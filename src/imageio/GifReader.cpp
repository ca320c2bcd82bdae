#include "ReaderSupport.h"
#include "Readers.h"

#include <gif_lib.h>

#include <QRect>

#include <algorithm>
#include <array>
#include <vector>

namespace orlin::imageio::detail {

namespace {

struct GifCloser {
    void operator()(GifFileType *gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifPtr = std::unique_ptr<GifFileType, GifCloser>;

int readFromFile(GifFileType *gif, GifByteType *buffer, int length)
{
    auto *file = static_cast<std::FILE *>(gif->UserData);
    return int(std::fread(buffer, 1, size_t(std::max(length, 0)), file));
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

LoadResult readGif(const QString &path, const LoadOptions &options)
{
    FilePtr file = openFile(path, "rb");
    if (!file)
        return failed(QStringLiteral("cannot open file"));

    int error = 0;
    GifPtr gif(DGifOpen(file.get(), readFromFile, &error));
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

    const QRect visible = frame.intersected(QRect(QPoint(0, 0), screen));
    const bool hasAlpha = transparentIndex >= 0 || visible != QRect(QPoint(0, 0), screen);
    const QRgb transparent = qRgba(0, 0, 0, 0);
    QImage image =
        allocateImage(screen.width(), screen.height(), hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32,
                      hasAlpha ? transparent : options.background);
    if (image.isNull())
        return failed(QStringLiteral("image too large"), screen);
    // Inside the frame, rows the file fails to deliver show the background.
    if (hasAlpha) {
        for (int y = visible.top(); y <= visible.bottom(); ++y)
            std::fill_n(reinterpret_cast<QRgb *>(image.scanLine(y)) + visible.left(), visible.width(),
                        options.background);
    }

    const std::array<QRgb, 256> palette = makePalette(desc.ColorMap ? desc.ColorMap : gif->SColorMap, transparentIndex);
    const std::vector<int> order = rowOrder(frame.height(), desc.Interlace);
    std::vector<GifPixelType> line(size_t(frame.width()));
    ProgressReporter progress(options.progress);
    progress.report(0, 1);

    // Only the first frame is read: the loop ends with its last row and the
    // rest of an animation is never touched.
    for (size_t i = 0; i < order.size(); ++i) {
        if (options.cancelled())
            return cancelledLoad(screen);
        if (DGifGetLine(gif.get(), line.data(), frame.width()) == GIF_ERROR) {
            const QString message = gifError(gif->Error);
            if (i == 0)
                return failed(message, screen);
            return partial(std::move(image), screen, message);
        }
        const int y = frame.top() + order[i];
        if (y >= visible.top() && y <= visible.bottom()) {
            auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = visible.left(); x <= visible.right(); ++x)
                out[x] = palette[line[size_t(x - frame.left())]];
        }
        progress.report(qint64(i) + 1, qint64(order.size()));
    }
    progress.finish();
    return ok(std::move(image), screen);
}

}  // namespace orlin::imageio::detail
