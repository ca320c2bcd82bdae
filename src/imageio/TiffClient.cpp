#include "TiffClient.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace orlin::imageio::detail {

namespace {

TiffClient &clientOf(thandle_t handle) { return *static_cast<TiffClient *>(handle); }

tmsize_t readProc(thandle_t handle, void *buffer, tmsize_t size)
{
    if (size <= 0)
        return 0;
    return tmsize_t(clientOf(handle).cursor.read(buffer, qint64(size)));
}

tmsize_t writeProc(thandle_t, void *, tmsize_t) { return -1; }

toff_t seekProc(thandle_t handle, toff_t offset, int whence)
{
    ByteCursor &cursor = clientOf(handle).cursor;
    // Offsets come as unsigned; relative moves may be negative.
    const auto delta = qint64(offset);
    qint64 target = -1;
    switch (whence) {
    case SEEK_SET: target = offset > toff_t(INT64_MAX) ? -1 : delta; break;
    case SEEK_CUR: target = cursor.pos() + delta; break;
    case SEEK_END: target = cursor.size() + delta; break;
    default: break;
    }
    if (!cursor.seek(target))
        return toff_t(-1);
    return toff_t(cursor.pos());
}

int closeProc(thandle_t) { return 0; }

toff_t sizeProc(thandle_t handle) { return toff_t(clientOf(handle).cursor.size()); }

// Reading goes through the cursor only: no mapping, whatever the source.
int mapProc(thandle_t, void **, toff_t *) { return 0; }

void unmapProc(thandle_t, void *, toff_t) {}

// Per-handle handlers: nothing reaches stderr, and the first error becomes
// the result's message. Returning 1 stops libtiff from calling the global
// handlers too.
int errorHandler(TIFF *, void *userData, const char *, const char *format, va_list args)
{
    auto *client = static_cast<TiffClient *>(userData);
    if (client && client->firstError.isEmpty()) {
        char text[256];
        std::vsnprintf(text, sizeof(text), format, args);
        client->firstError = QString::fromLocal8Bit(text);
    }
    return 1;
}

int warningHandler(TIFF *, void *, const char *, const char *, va_list) { return 1; }

struct OptionsFree {
    void operator()(TIFFOpenOptions *opts) const { TIFFOpenOptionsFree(opts); }
};

}  // namespace

TiffPtr openTiff(TiffClient &client, tmsize_t maxSingleAlloc)
{
    std::unique_ptr<TIFFOpenOptions, OptionsFree> openOptions(TIFFOpenOptionsAlloc());
    if (!openOptions)
        return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(openOptions.get(), errorHandler, &client);
    TIFFOpenOptionsSetWarningHandlerExtR(openOptions.get(), warningHandler, &client);
    TIFFOpenOptionsSetMaxSingleMemAlloc(openOptions.get(), maxSingleAlloc);
    client.cursor.seek(0);
    // "m": never map; the name only appears in libtiff's messages.
    return TiffPtr(TIFFClientOpenExt("image", "rm", &client, readProc, writeProc, seekProc, closeProc, sizeProc,
                                     mapProc, unmapProc, openOptions.get()));
}

}  // namespace orlin::imageio::detail
