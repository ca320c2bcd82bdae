#include "ImageFormat.h"

#include <QFileInfo>

namespace orlin::imageio {

ImageFormat formatFromExtension(const QString &fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    // clang-format off
    static const struct {
        const char *ext;
        ImageFormat format;
    } table[] = {
        {"jpg", ImageFormat::Jpeg},  {"jpeg", ImageFormat::Jpeg},    {"jpe", ImageFormat::Jpeg},
        {"jfif", ImageFormat::Jpeg}, {"jif", ImageFormat::Jpeg},     {"png", ImageFormat::Png},
        {"jp2", ImageFormat::Jpeg2000}, {"j2k", ImageFormat::Jpeg2000}, {"jpc", ImageFormat::Jpeg2000},
        {"j2c", ImageFormat::Jpeg2000}, {"gif", ImageFormat::Gif},   {"tif", ImageFormat::Tiff},
        {"tiff", ImageFormat::Tiff}, {"fax", ImageFormat::Tiff},     {"g3n", ImageFormat::Tiff},
        {"g3f", ImageFormat::Tiff},  {"bmp", ImageFormat::Bmp},      {"dib", ImageFormat::Bmp},
        {"rle", ImageFormat::Bmp},   {"pcx", ImageFormat::Pcx},      {"dcx", ImageFormat::Dcx},
    };
    // clang-format on
    for (const auto &row : table) {
        if (ext == QLatin1String(row.ext))
            return row.format;
    }
    return ImageFormat::Unknown;
}

const char *formatName(ImageFormat format)
{
    switch (format) {
    case ImageFormat::Jpeg: return "jpeg";
    case ImageFormat::Png: return "png";
    case ImageFormat::Jpeg2000: return "jpeg2000";
    case ImageFormat::Gif: return "gif";
    case ImageFormat::Tiff: return "tiff";
    case ImageFormat::Bmp: return "bmp";
    case ImageFormat::Pcx: return "pcx";
    case ImageFormat::Dcx: return "dcx";
    case ImageFormat::Unknown: break;
    }
    return "unknown";
}

}  // namespace orlin::imageio
