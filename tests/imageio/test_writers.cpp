// Page files: BMP layout, JPEG quality, PNG exactness and the absence of
// metadata.

#include "ImageWriter.h"
#include "TestImages.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace orlin::imageio;
using orlin::test::gradientImage;

namespace {

quint32 le32(const QByteArray &b, int at) { return qFromLittleEndian<quint32>(b.constData() + at); }
quint16 le16(const QByteArray &b, int at) { return qFromLittleEndian<quint16>(b.constData() + at); }

// The JPEG markers in order, up to the start of scan.
std::vector<int> markersOf(const QByteArray &jpeg)
{
    std::vector<int> markers;
    int i = 2;
    while (i + 4 <= jpeg.size() && uchar(jpeg[i]) == 0xFF) {
        const int marker = uchar(jpeg[i + 1]);
        markers.push_back(marker);
        if (marker == 0xDA)
            break;
        i += 2 + (uchar(jpeg[i + 2]) << 8 | uchar(jpeg[i + 3]));
    }
    return markers;
}

// The first value of the first quantisation table.
int firstQuantValue(const QByteArray &jpeg)
{
    const int at = jpeg.indexOf("\xFF\xDB");
    return at < 0 ? -1 : uchar(jpeg[at + 5]);
}

}  // namespace

TEST(BmpWriter, Writes24BitBottomUpWithPaddedRows)
{
    QImage image(5, 2, QImage::Format_RGB32);
    image.fill(qRgb(10, 20, 30));
    image.setPixel(0, 0, qRgb(255, 0, 0));  // top-left: last row in the file
    image.setPixel(4, 1, qRgb(0, 0, 255));  // bottom-right: first row in the file
    const QByteArray b = encodeBmp(image);
    const int stride = 16;  // 5 * 3 = 15 bytes, padded to 16
    ASSERT_EQ(b.size(), 54 + stride * 2);
    EXPECT_EQ(b.left(2), QByteArray("BM"));
    EXPECT_EQ(le32(b, 2), quint32(b.size()));
    EXPECT_EQ(le32(b, 10), 54u);
    EXPECT_EQ(le32(b, 14), 40u);
    EXPECT_EQ(le32(b, 18), 5u);
    EXPECT_EQ(le32(b, 22), 2u);   // positive height: bottom-up
    EXPECT_EQ(le16(b, 26), 1u);
    EXPECT_EQ(le16(b, 28), 24u);  // bits per pixel
    EXPECT_EQ(le32(b, 30), 0u);   // BI_RGB, uncompressed
    EXPECT_EQ(le32(b, 34), quint32(stride * 2));
    // First stored row is the bottom one; pixels are B, G, R.
    EXPECT_EQ(uchar(b[54 + 12]), 255);
    EXPECT_EQ(uchar(b[54 + 14]), 0);
    EXPECT_EQ(uchar(b[54 + stride + 0]), 0);
    EXPECT_EQ(uchar(b[54 + stride + 2]), 255);
    EXPECT_EQ(uchar(b[54 + 15]), 0);  // padding byte
}

TEST(JpegWriter, QualityReachesTheEncoder)
{
    const QImage image = gradientImage(32, 32);
    // libjpeg scales its standard luminance table (first value 16) by the
    // quality, clamped to 1..255 for baseline files.
    const struct {
        int quality;
        int firstValue;
    } cases[] = {{100, 1}, {90, 3}, {50, 16}, {1, 255}, {0, 255}, {101, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.quality);
        EXPECT_EQ(firstQuantValue(encodeJpeg(image, c.quality)), c.firstValue);
    }
}

TEST(JpegWriter, WritesOnlyTheJfifHeaderAsMetadata)
{
    const QByteArray jpeg = encodeJpeg(gradientImage(16, 16), 90);
    ASSERT_GT(jpeg.size(), 4);
    EXPECT_EQ(uchar(jpeg[0]), 0xFF);
    EXPECT_EQ(uchar(jpeg[1]), 0xD8);
    const std::vector<int> markers = markersOf(jpeg);
    ASSERT_FALSE(markers.empty());
    EXPECT_EQ(markers.front(), 0xE0);  // JFIF APP0
    EXPECT_EQ(jpeg.mid(6, 5), QByteArray("JFIF\0", 5));
    for (int m : markers) {
        EXPECT_FALSE(m > 0xE0 && m <= 0xEF) << "APPn marker " << m;
        EXPECT_NE(m, 0xFE) << "comment marker";
    }
}

TEST(PngWriter, GivesBackEveryPixelAndCarriesNoMetadata)
{
    const struct {
        int width, height;
    } sizes[] = {{1, 1}, {5, 3}, {257, 31}};
    for (const auto &size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        QImage image = gradientImage(size.width, size.height);
        image.setPixel(size.width - 1, 0, qRgb(1, 254, 3));
        const QByteArray png = encodePng(image);
        ASSERT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
        QImage back;
        ASSERT_TRUE(back.loadFromData(png, "PNG"));
        EXPECT_TRUE(back.convertToFormat(QImage::Format_RGB32) == image);
        // Chunks: the header, the pixels, the end; no text, time or gamma.
        QByteArrayList chunks;
        for (qsizetype at = 8; at + 8 <= png.size(); at += 12 + qFromBigEndian<quint32>(png.constData() + at)) {
            const QByteArray type = png.mid(at + 4, 4);
            if (chunks.isEmpty() || chunks.last() != type)
                chunks.append(type);
        }
        EXPECT_EQ(chunks, (QByteArrayList{"IHDR", "IDAT", "IEND"}));
    }
    EXPECT_TRUE(encodePng(QImage()).isEmpty());
}

TEST(PageFileWrite, ReplacesAnExistingFileAndReportsFailures)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("index1.jpg");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(5000, 'x'));
    old.close();

    QString error;
    ASSERT_TRUE(writeFileAtomically(path, "new", &error)) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("new"));

    EXPECT_FALSE(writeFileAtomically(dir.filePath("no/such/folder/index1.jpg"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(writeFileAtomically(dir.filePath("empty.jpg"), QByteArray(), &error));
}
