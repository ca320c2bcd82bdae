#pragma once

// JPEG fixtures made through libjpeg's encoder, and the byte surgery that
// turns them into hostile files: a scan repeated, a header claiming a size
// its data does not have.

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace orlin::test::jpeg {

enum class Layout {
    Baseline,
    Progressive,       // jpeg_simple_progression: ten scans for colour
    ScanPerComponent,  // sequential, but one scan for each component
    Arithmetic,        // one scan, arithmetic coding
};

enum class Colours { Rgb, Grey, Cmyk };

// The image through libjpeg's encoder. CMYK is written as libjpeg does, with
// the Adobe marker and inverted values, so that it decodes to the image.
inline QByteArray encode(const QImage &image, Layout layout, Colours colours = Colours::Rgb, QSize lumaSampling = {2, 2})
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(image.width());
    cinfo.image_height = JDIMENSION(image.height());
    const int components = colours == Colours::Grey ? 1 : colours == Colours::Cmyk ? 4 : 3;
    cinfo.input_components = components;
    cinfo.in_color_space = colours == Colours::Grey ? JCS_GRAYSCALE : colours == Colours::Cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    if (colours == Colours::Rgb) {
        cinfo.comp_info[0].h_samp_factor = lumaSampling.width();
        cinfo.comp_info[0].v_samp_factor = lumaSampling.height();
    }
    static const jpeg_scan_info scanPerComponent[3] = {
        {1, {0}, 0, 63, 0, 0}, {1, {1}, 0, 63, 0, 0}, {1, {2}, 0, 63, 0, 0}};
    if (layout == Layout::Progressive) {
        jpeg_simple_progression(&cinfo);
    } else if (layout == Layout::ScanPerComponent) {
        cinfo.scan_info = scanPerComponent;
        cinfo.num_scans = 3;
    } else if (layout == Layout::Arithmetic) {
        cinfo.arith_code = TRUE;
    }
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(size_t(image.width()) * size_t(components));
    while (cinfo.next_scanline < cinfo.image_height) {
        const QImage line = image.copy(0, int(cinfo.next_scanline), image.width(), 1);
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line.pixel(x, 0);
            JSAMPLE *p = row.data() + size_t(x) * size_t(components);
            if (colours == Colours::Grey) {
                p[0] = JSAMPLE(qGray(c));
            } else {
                p[0] = JSAMPLE(qRed(c));
                p[1] = JSAMPLE(qGreen(c));
                p[2] = JSAMPLE(qBlue(c));
                if (colours == Colours::Cmyk)
                    p[3] = 255;  // inverted: no black
            }
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray bytes(reinterpret_cast<const char *>(buffer), qsizetype(size));
    std::free(buffer);
    return bytes;
}

// A marker segment of a JPEG: [start, end), marker included; a scan's runs
// to the end of its coded data.
struct Segment {
    int marker;
    qsizetype start;
    qsizetype end;
};

inline std::vector<Segment> segmentsOf(const QByteArray &jpeg)
{
    const auto byte = [&](qsizetype i) { return int(uchar(jpeg[i])); };
    std::vector<Segment> out;
    qsizetype pos = 2;  // after the start of image
    while (pos + 1 < jpeg.size() && byte(pos) == 0xFF) {
        const int marker = byte(pos + 1);
        if (marker == 0xD9) {
            out.push_back({marker, pos, pos + 2});
            break;
        }
        qsizetype end = pos + 2 + (byte(pos + 2) << 8 | byte(pos + 3));
        if (marker == 0xDA) {
            // Coded data runs to the next marker other than a stuffed zero or a restart.
            while (end + 1 < jpeg.size() &&
                   !(byte(end) == 0xFF && byte(end + 1) != 0 && (byte(end + 1) < 0xD0 || byte(end + 1) > 0xD7)))
                ++end;
        }
        out.push_back({marker, pos, end});
        pos = end;
    }
    return out;
}

inline std::vector<Segment> scansOf(const QByteArray &jpeg)
{
    std::vector<Segment> scans;
    for (const Segment &s : segmentsOf(jpeg))
        if (s.marker == 0xDA)
            scans.push_back(s);
    return scans;
}

// The file with its last scan given again `times` more times before its end.
inline QByteArray withLastScanRepeated(const QByteArray &jpeg, int times)
{
    const Segment last = scansOf(jpeg).back();
    const QByteArray scan = jpeg.mid(last.start, last.end - last.start);
    return jpeg.left(last.end) + scan.repeated(times) + jpeg.mid(last.end);
}

// The file's headers and the header of its first scan, no coded data, then
// the end of image, with the frame header claiming width x height.
inline QByteArray headerOnlyClaiming(const QByteArray &jpeg, int width, int height)
{
    QByteArray out;
    for (const Segment &s : segmentsOf(jpeg)) {
        if (s.marker == 0xC0 || s.marker == 0xC2) {
            QByteArray frame = jpeg.mid(s.start, s.end - s.start);
            frame[5] = char(height >> 8);
            frame[6] = char(height & 0xff);
            frame[7] = char(width >> 8);
            frame[8] = char(width & 0xff);
            out += frame;
        } else if (s.marker == 0xDA) {
            const qsizetype headerEnd = s.start + 2 + (int(uchar(jpeg[s.start + 2])) << 8 | int(uchar(jpeg[s.start + 3])));
            out += jpeg.mid(s.start, headerEnd - s.start);
            break;
        } else {
            out += jpeg.mid(s.start, s.end - s.start);
        }
    }
    return jpeg.left(2) + out + QByteArray("\xFF\xD9", 2);
}

}  // namespace orlin::test::jpeg
