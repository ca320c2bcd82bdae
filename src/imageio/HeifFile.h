#pragma once

// A HEIF or AVIF file opened through libheif from a ByteSource. libheif pulls
// its bytes through callbacks: the boxes that describe the images when the
// file is opened, and the coded data of one item when that item is decoded.
// So a file is never loaded whole, and a header costs only its boxes.
//
// libheif 1.15 also reads the data of every item while it opens a file (to
// keep as metadata, whatever the item), which would load every coded
// picture, thumbnail and depth map just to learn the image's size. While
// it opens, reads that lie wholly inside a top-level 'mdat' box are
// answered with zeros instead: what it keeps from them is never used here
// (decoding reads an item's data again, and the Exif blocks are only
// counted), and the reads it makes to check that the data is there still
// fail on a truncated file.

#include "ByteSource.h"

#include <QSize>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

struct heif_context;
struct heif_image_handle;
struct heif_image;

namespace orlin::imageio::detail {

struct HeifHandleRelease {
    void operator()(const heif_image_handle *handle) const;
};
using HeifHandlePtr = std::unique_ptr<const heif_image_handle, HeifHandleRelease>;

struct HeifImageRelease {
    void operator()(const heif_image *image) const;
};
using HeifImagePtr = std::unique_ptr<const heif_image, HeifImageRelease>;

// The largest side libheif accepts for any image it finds in a file. It is
// libheif 1.15's own default, set explicitly so that a library with a
// looser default does not widen it; the decode budget bounds the pixels.
inline constexpr int kHeifMaxSide = 32768;

// The size of an image as shown: after its rotation, mirroring and crop.
QSize heifImageSize(const heif_image_handle &handle);

// One file, opened once. Not copyable or movable: libheif keeps pointers to
// the reading state inside it.
class HeifFile {
public:
    // Reads give zeros from the moment *cancel is set (null: never), the only
    // way to cut a libheif call short: it soon fails, or decodes nonsense
    // that the caller drops.
    explicit HeifFile(ByteSource &source, const std::atomic<bool> *cancel = nullptr);
    ~HeifFile();
    HeifFile(const HeifFile &) = delete;
    HeifFile &operator=(const HeifFile &) = delete;

    // Parses the boxes. False when they cannot be read; error() says why.
    bool open();

    // The primary image of an opened file, or null with error() set.
    HeifHandlePtr primaryImage();
    // Its item id; 0 when there is none.
    uint32_t primaryItemId();

    ByteSource &source() const { return reading_.source; }

    // libheif's text for the last failure.
    const QString &error() const { return error_; }
    // A read gave zeros because of the cancel flag.
    bool readCancelled() const { return reading_.cancelled; }
    // A read gave zeros because the source could not give the bytes.
    bool readFailed() const { return reading_.failed; }

    // What libheif's reader callbacks work on.
    struct Reading {
        ByteSource &source;
        const std::atomic<bool> *cancel;
        qint64 position = 0;
        bool cancelled = false;
        bool failed = false;
        // While opening: the byte ranges [first, second) of the coded data,
        // read as zeros.
        std::vector<std::pair<qint64, qint64>> zeroed;
    };

private:
    struct ContextFree {
        void operator()(heif_context *context) const;
    };

    Reading reading_;
    std::unique_ptr<heif_context, ContextFree> context_;
    QString error_;
};

}  // namespace orlin::imageio::detail
