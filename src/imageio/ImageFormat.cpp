/*
 * Maps a file name to a format by its lower-cased suffix, first against the table of fixed
 * extensions and then against the camera RAW list. The type-filter families are built once, and
 * the RAW family's mask is derived from that same RAW list, so that filter and recognition agree
 * for RAW files. formatName gives each enum value its short label.
 */
#include "ImageFormat.h"

#include <QFileInfo>

namespace orlin::imageio {

namespace {

// One row of the lookup: a lower-case extension without its dot and the format it selects.
struct ExtensionFormat {
    const char *ext;
    ImageFormat format;
};

// Camera RAW files LibRaw reads, by the extensions cameras give them.
constexpr const char *kRawExtensions[] = {
    "cr2", "cr3", "crw", "nef", "nrw", "arw", "srf", "sr2", "orf", "rw2", "rwl", "raf",
    "dng", "pef", "srw", "3fr", "erf", "iiq", "mrw", "kdc", "dcr", "mos", "x3f",
};

// clang-format off
constexpr ExtensionFormat kExtensionTable[] = {
        {"jpg", ImageFormat::Jpeg},  {"jpeg", ImageFormat::Jpeg},    {"jpe", ImageFormat::Jpeg},
        {"jfif", ImageFormat::Jpeg}, {"jif", ImageFormat::Jpeg},     {"png", ImageFormat::Png},
        {"jp2", ImageFormat::Jpeg2000}, {"j2k", ImageFormat::Jpeg2000}, {"jpc", ImageFormat::Jpeg2000},
        {"j2c", ImageFormat::Jpeg2000}, {"gif", ImageFormat::Gif},   {"tif", ImageFormat::Tiff},
        {"tiff", ImageFormat::Tiff}, {"fax", ImageFormat::Tiff},     {"g3n", ImageFormat::Tiff},
        {"g3f", ImageFormat::Tiff},  {"bmp", ImageFormat::Bmp},      {"dib", ImageFormat::Bmp},
        {"rle", ImageFormat::Bmp},   {"pcx", ImageFormat::Pcx},      {"dcx", ImageFormat::Dcx},
        {"heic", ImageFormat::Heif}, {"heif", ImageFormat::Heif},    {"hif", ImageFormat::Heif},
        {"avif", ImageFormat::Heif}, {"webp", ImageFormat::WebP},
};
// clang-format on

}  // namespace

ImageFormat formatFromExtension(const QString &fileName)
{
    // suffix() is the text after the last dot, so "a.tar.JPG" gives "jpg"; a name without a dot
    // gives an empty suffix, which matches no row and ends as Unknown.
    const QString ext = QFileInfo(fileName).suffix().toLower();
    for (const auto &row : kExtensionTable) {
        if (ext == QLatin1String(row.ext))
            return row.format;
    }
    // No RAW extension appears in the fixed table, so checking this list second does not change
    // any result.
    for (const char *raw : kRawExtensions) {
        if (ext == QLatin1String(raw))
            return ImageFormat::Raw;
    }
    return ImageFormat::Unknown;
}

const std::vector<FileFamily> &laterFileFamilies()
{
    // The static initialiser runs once, on the first call, even with concurrent callers; the
    // returned reference stays valid for the rest of the program.
    static const std::vector<FileFamily> families = [] {
        QStringList rawMask;
        for (const char *raw : kRawExtensions)
            rawMask << QStringLiteral("*.") + QLatin1String(raw);
        return std::vector<FileFamily>{
            {QStringLiteral("HEIF - HEIC (*.HEIC; *.HEIF; *.HIF)"), QStringLiteral("*.heic;*.heif;*.hif")},
            {QStringLiteral("AVIF (*.AVIF)"), QStringLiteral("*.avif")},
            {QStringLiteral("WebP (*.WEBP)"), QStringLiteral("*.webp")},
            {QStringLiteral("Camera RAW (*.CR2; *.CR3; *.NEF; *.ARW; *.ORF; *.RW2; *.RAF; *.DNG; *.PEF; ...)"),
             rawMask.join(QLatin1Char(';'))},
        };
    }();
    return families;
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
    case ImageFormat::Heif: return "heif";
    case ImageFormat::WebP: return "webp";
    case ImageFormat::Raw: return "raw";
    case ImageFormat::Unknown: break;
    }
    // Unknown leaves the switch to reach this line, and so does any value outside the enumerators.
    return "unknown";
}

}  // namespace orlin::imageio
