/*
 * Provides the two row sinks and the factory that picks between them. CollectingSink copies each
 * delivered row into an image of the decoded size and can flatten transparency. It marks which
 * rows arrived so that finish() can fill the rest with the background. ResamplingSink decides in
 * start() whether the target equals the decoded size: if so it hands everything to an inner
 * CollectingSink, and otherwise to a StreamingResampler. Every later call goes to whichever one
 * start() chose, so start() must come before any row.
 */
#include "RowSink.h"

#include "ReaderSupport.h"
#include "StreamingResampler.h"
#include "Transform.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace orlin::imageio {

namespace {

// Collects the rows into an image of the decoded size; rows with
// transparency are laid onto a colour as they come when one is given.
class CollectingSink final : public RowSink {
public:
    CollectingSink() = default;
    explicit CollectingSink(QRgb flattenColour) : flatten_(true), flattenColour_(flattenColour) {}

    bool start(QSize decoded, QSize, bool hasAlpha) override
    {
        // Alpha is kept only when rows carry it and no flatten colour was given. Flattened pixels
        // are opaque, so RGB32 is enough for them.
        const bool keepAlpha = hasAlpha && !flatten_;
        image_ = detail::allocateImage(decoded.width(), decoded.height(),
                                       keepAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32, 0);
        // When allocation fails, put_ stays empty, so every later putRow sees y out of range and
        // does nothing.
        put_.assign(image_.isNull() ? 0 : size_t(decoded.height()), false);
        // A flattener is made only for rows with alpha; opaque rows are copied as they are even
        // when a flatten colour was set.
        if (!image_.isNull() && hasAlpha && flatten_)
            flattener_ = std::make_unique<RowFlattener>(decoded.width(), flattenColour_);
        return !image_.isNull();
    }

    void putRow(int y, const QRgb *pixels) override
    {
        // The first delivery wins. A repeated y is dropped, so rowsPut_ counts distinct rows.
        if (y < 0 || size_t(y) >= put_.size() || put_[size_t(y)])
            return;
        put_[size_t(y)] = true;
        ++rowsPut_;
        auto *row = reinterpret_cast<QRgb *>(image_.scanLine(y));
        if (flattener_)
            flattener_->flatten(pixels, row);
        else
            std::memcpy(row, pixels, size_t(image_.width()) * sizeof(QRgb));
    }

    void putUniformRow(int y, QRgb colour, int) override
    {
        if (y < 0 || size_t(y) >= put_.size() || put_[size_t(y)])
            return;
        put_[size_t(y)] = true;
        ++rowsPut_;
        auto *row = reinterpret_cast<QRgb *>(image_.scanLine(y));
        // The row is filled first and then flattened in place, so a transparent uniform colour
        // lands on the flatten colour just as a full row would.
        std::fill(row, row + image_.width(), colour);
        if (flattener_)
            flattener_->flatten(row, row);
    }

    int rowsPut() const override { return rowsPut_; }

    QImage finish(QRgb background) override
    {
        // Rows never put get the background and go through the same flattening, so a transparent
        // background is also laid onto the flatten colour.
        for (size_t y = 0; y < put_.size(); ++y) {
            if (!put_[y]) {
                auto *row = reinterpret_cast<QRgb *>(image_.scanLine(int(y)));
                std::fill(row, row + image_.width(), background);
                if (flattener_)
                    flattener_->flatten(row, row);
            }
        }
        put_.clear();
        flattener_.reset();
        // The image is moved out to the caller rather than copied.
        return std::move(image_);
    }

private:
    bool flatten_ = false;
    QRgb flattenColour_ = 0;
    QImage image_;
    std::vector<bool> put_;
    int rowsPut_ = 0;
    std::unique_ptr<RowFlattener> flattener_;
};

// Resamples the rows into the asked size as they arrive, so only the small
// result and some rows of sums (a few, for rows that come in order) are
// held, however large the image. When the asked size is the decoded size the
// rows are collected as they are. Transparency is laid onto the options'
// background; rows never put take finish()'s (the loader passes the same).
class ResamplingSink final : public RowSink {
public:
    explicit ResamplingSink(const LoadOptions &options)
        : resampleTo_(options.resampleTo), flatten_(options.flattenAlpha), flattenColour_(options.background),
          cancel_(options.cancel)
    {
    }

    bool start(QSize decoded, QSize fullSize, bool hasAlpha) override
    {
        // The target is worked out from the full size when the reader gives one. A reader that
        // shrank while decoding still gets the size asked for the whole picture. For example, full
        // 4000x3000 decoded as 1000x750, with resampleTo giving 1000x750, takes the collecting
        // path.
        const QSize target = resampleTo_(fullSize.isValid() ? fullSize : decoded);
        // Both sizes must be non-empty and within kMaxImagePixels. Returning false here makes the
        // reader fail with "image too large".
        if (target.isEmpty() || qint64(target.width()) * target.height() > kMaxImagePixels)
            return false;
        if (decoded.isEmpty() || qint64(decoded.width()) * decoded.height() > kMaxImagePixels)
            return false;
        // With no resizing needed, rows are kept as they come instead of passing through the
        // filter.
        if (target == decoded) {
            collecting_ = flatten_ ? std::make_unique<CollectingSink>(flattenColour_)
                                   : std::make_unique<CollectingSink>();
            return collecting_->start(decoded, fullSize, hasAlpha);
        }
        using Rows = StreamingResampler::Rows;
        // Opaque rows skip premultiplying. With flattenAlpha, rows are laid onto the background
        // and the result is RGB32; otherwise the alpha is kept.
        const Rows rows = !hasAlpha ? Rows::Opaque : flatten_ ? Rows::Flattened : Rows::Straight;
        return resampler_.start(decoded, target, rows, flattenColour_);
    }

    void putRow(int y, const QRgb *pixels) override
    {
        if (collecting_)
            collecting_->putRow(y, pixels);
        else
            resampler_.putRow(y, pixels);
    }

    void putUniformRow(int y, QRgb colour, int width) override
    {
        if (collecting_)
            collecting_->putUniformRow(y, colour, width);
        else
            resampler_.putUniformRow(y, colour);
    }

    int rowsPut() const override { return collecting_ ? collecting_->rowsPut() : resampler_.rowsPut(); }

    QImage finish(QRgb background) override
    {
        if (collecting_)
            return collecting_->finish(background);
        // A load stopped by its cancel flag ends here with a null image, before the resampler
        // fills missing rows or converts.
        if (cancel_ && cancel_->load(std::memory_order_relaxed))
            return {};
        return resampler_.finish(background);
    }

private:
    std::function<QSize(QSize)> resampleTo_;
    bool flatten_;
    QRgb flattenColour_;
    const std::atomic<bool> *cancel_;
    std::unique_ptr<CollectingSink> collecting_;
    StreamingResampler resampler_;
};

}  // namespace

// The default builds a real row of width pixels, so a sink that does not override it behaves
// exactly like putRow, at a cost that grows with the width.
void RowSink::putUniformRow(int y, QRgb colour, int width)
{
    const std::vector<QRgb> row(size_t(std::max(width, 0)), colour);
    putRow(y, row.data());
}

// Only a caller-set resampleTo gives a resampling sink. Otherwise a plain collecting sink is used,
// with no flatten colour, so it keeps transparency.
std::unique_ptr<RowSink> makeRowSink(const LoadOptions &options)
{
    if (options.resampleTo)
        return std::make_unique<ResamplingSink>(options);
    return std::make_unique<CollectingSink>();
}

}  // namespace orlin::imageio
