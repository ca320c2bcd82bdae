#include "RowSink.h"

#include "ReaderSupport.h"
#include "Transform.h"

#include <cstring>
#include <vector>

namespace orlin::imageio {

namespace {

// Collects the rows into an image of the decoded size.
class CollectingSink : public RowSink {
public:
    bool start(QSize decoded, QSize, bool hasAlpha) override
    {
        image_ = detail::allocateImage(decoded.width(), decoded.height(),
                                       hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32, 0);
        put_.assign(image_.isNull() ? 0 : size_t(decoded.height()), false);
        return !image_.isNull();
    }

    void putRow(int y, const QRgb *pixels) override
    {
        if (y < 0 || size_t(y) >= put_.size() || put_[size_t(y)])
            return;
        put_[size_t(y)] = true;
        ++rowsPut_;
        std::memcpy(image_.scanLine(y), pixels, size_t(image_.width()) * sizeof(QRgb));
    }

    int rowsPut() const override { return rowsPut_; }

    QImage finish(QRgb background) override
    {
        for (size_t y = 0; y < put_.size(); ++y) {
            if (!put_[y]) {
                auto *row = reinterpret_cast<QRgb *>(image_.scanLine(int(y)));
                std::fill(row, row + image_.width(), background);
            }
        }
        put_.clear();
        return std::move(image_);
    }

protected:
    QImage image_;
    std::vector<bool> put_;
    int rowsPut_ = 0;
};

// Resamples to the asked size. For now it collects the decoded rows and
// resamples them at the end.
class ResamplingSink final : public CollectingSink {
public:
    explicit ResamplingSink(const LoadOptions &options)
        : resampleTo_(options.resampleTo), flatten_(options.flattenAlpha), cancel_(options.cancel)
    {
    }

    bool start(QSize decoded, QSize fullSize, bool hasAlpha) override
    {
        target_ = resampleTo_(fullSize.isValid() ? fullSize : decoded);
        if (target_.isEmpty() || qint64(target_.width()) * target_.height() > kMaxImagePixels)
            return false;
        return CollectingSink::start(decoded, fullSize, hasAlpha);
    }

    QImage finish(QRgb background) override
    {
        QImage image = CollectingSink::finish(background);
        if (image.isNull())
            return image;
        if (flatten_)
            image = flattenOnto(image, background);
        if (image.size() != target_)
            image = resampleLinear(image, target_, {}, cancel_);
        return image;
    }

private:
    std::function<QSize(QSize)> resampleTo_;
    bool flatten_;
    const std::atomic<bool> *cancel_;
    QSize target_;
};

}  // namespace

std::unique_ptr<RowSink> makeRowSink(const LoadOptions &options)
{
    if (options.resampleTo)
        return std::make_unique<ResamplingSink>(options);
    return std::make_unique<CollectingSink>();
}

}  // namespace orlin::imageio
