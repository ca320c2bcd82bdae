// What a JPEG decode may cost: progressive files whose header declares a
// huge image, files that repeat a scan over and over, cancelling while the
// scans are read; and that reading from memory and from a file agree, for
// baseline and progressive files alike. Every fixture is encoded by the
// test (JpegFixtures.h) and, for the hostile ones, edited byte by byte.

#include "ImageLoader.h"
#include "JpegBounds.h"
#include "JpegFixtures.h"
#include "MemoryBudget.h"
#include "TestImages.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <future>
#include <thread>
#include <vector>

#include <jpeglib.h>

using namespace orlin::imageio;
using orlin::test::closeColour;
using orlin::test::gradientImage;
using orlin::test::writeFile;
using namespace orlin::test::jpeg;

namespace {

// Reads the header, counts the coefficient arrays and starts libjpeg's
// decompressor under the reader's memory limit, or under half the arrays.
struct StartOutcome {
    qint64 counted = -1;
    bool started = false;
};

struct JumpingErrors {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void jumpOnError(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JumpingErrors *>(cinfo->err)->jump, 1); }

StartOutcome startDecompress(const QByteArray &bytes, bool halfTheArrays)
{
    // Only trivially destructible locals here, and volatile where they
    // change between the setjmp and the jump.
    JumpingErrors err{};
    jpeg_decompress_struct cinfo{};
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = jumpOnError;
    volatile qint64 counted = -1;
    volatile bool started = false;
    if (setjmp(err.jump) == 0) {
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(bytes.constData()),
                     static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&cinfo, TRUE);
        jpeg_calc_output_dimensions(&cinfo);
        const qint64 arrays = orlin::imageio::detail::coefficientBufferBytes(cinfo);
        counted = arrays;
        const qint64 limit = orlin::imageio::detail::jpegMemoryLimit(cinfo, arrays);
        cinfo.mem->max_memory_to_use = long(halfTheArrays ? arrays / 2 : limit);
        jpeg_start_decompress(&cinfo);
        started = true;
    }
    jpeg_destroy_decompress(&cinfo);
    return {counted, started};
}

// As the page engine loads a cell: shrink on load, resample to a thumbnail.
LoadOptions thumbnailOptions()
{
    LoadOptions options;
    options.leastSize = [](QSize) { return QSize(100, 100); };
    options.resampleTo = [](QSize) { return QSize(100, 100); };
    return options;
}

}  // namespace

// A progressive header declaring a huge image with almost nothing after it
// made libjpeg allocate the coefficients of every block it declared. Now
// they are reserved from the decode budget first: too many is refused at
// once; a size the budget allows fails as soon as the missing data shows.
TEST(JpegBounds, HugeDeclaredProgressiveImageFailsWithoutItsMemory)
{
    const QByteArray progressive = encode(gradientImage(16, 16), Layout::Progressive);
    const struct {
        const char *name;
        QByteArray bytes;
        const char *error;  // null: any
    } cases[] = {
        {"16384 x 16384", headerOnlyClaiming(progressive, 16384, 16384), "image too large"},
        {"65500 x 65500", headerOnlyClaiming(progressive, 65500, 65500), "image too large"},
        {"4096 x 4096", headerOnlyClaiming(progressive, 4096, 4096), nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.bytes.size(), 1000);
        for (const LoadOptions &options : {LoadOptions{}, thumbnailOptions()}) {
            const LoadResult r = loadImageData(c.bytes, ImageFormat::Jpeg, options);
            EXPECT_EQ(r.status, LoadStatus::Failed);
            EXPECT_FALSE(r.hasImage());
            if (c.error) {
                EXPECT_EQ(r.error.toStdString(), c.error);
            }
            EXPECT_EQ(reservedDecodeMemory(), 0);
        }
    }
}

// The budget counts what libjpeg will allocate, and libjpeg itself refuses
// to allocate its coefficient arrays past the limit the reader gives it.
TEST(JpegBounds, CoefficientMemoryIsCountedAndLibjpegKeepsToTheLimit)
{
    // 256 x 128 in 4:2:0: luma 32 x 16 blocks, each chroma 16 x 8.
    const qint64 blocks = 32 * 16 + 2 * 16 * 8;
    const qint64 rows = 16 + 2 * 8;
    const qint64 arrays = blocks * qint64(sizeof(JBLOCK)) + rows * qint64(sizeof(JBLOCKROW));
    const struct {
        const char *name;
        Layout layout;
        qint64 coefficients;
    } cases[] = {
        {"baseline", Layout::Baseline, 0},
        {"progressive", Layout::Progressive, arrays},
        {"scan per component", Layout::ScanPerComponent, arrays},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = encode(gradientImage(256, 128), c.layout);
        for (const bool halfTheArrays : {false, true}) {
            if (halfTheArrays && c.coefficients == 0)
                continue;
            const StartOutcome outcome = startDecompress(bytes, halfTheArrays);
            EXPECT_EQ(outcome.counted, c.coefficients);
            EXPECT_EQ(outcome.started, !halfTheArrays) << "limit " << (halfTheArrays ? "half the arrays" : "given");
        }
    }
}
// Each repeat of a multi-scan file's last scan makes the decoder walk every
// block again; thousands of them took tens of seconds for one cell. Up to
// kMaxJpegScans scans decode, one more fails before any row is made. A
// progressive file's repeated refinement scan is stopped much sooner: it
// refines bits no scan sent, which no encoder writes.
TEST(JpegBounds, RepeatedScansFailTheDecode)
{
    const struct {
        Layout layout;
        int repeats;
        bool decodes;
        const char *error;
    } cases[] = {
        {Layout::ScanPerComponent, 0, true, ""},
        {Layout::ScanPerComponent, detail::kMaxJpegScans - 3, true, ""},
        {Layout::ScanPerComponent, detail::kMaxJpegScans - 3 + 1, false, "scans"},
        {Layout::ScanPerComponent, 2000, false, "scans"},
        {Layout::Progressive, 0, true, ""},
        {Layout::Progressive, 1, true, ""},
        {Layout::Progressive, 3, true, ""},
        {Layout::Progressive, 5, false, "progression"},
        {Layout::Progressive, 2000, false, "progression"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.layout) << " " << c.repeats);
        const QByteArray file = encode(gradientImage(64, 48), c.layout);
        const int scans = int(scansOf(file).size());
        ASSERT_EQ(scans, c.layout == Layout::Progressive ? 10 : 3);
        const QByteArray bytes = withLastScanRepeated(file, c.repeats);
        ASSERT_EQ(int(scansOf(bytes).size()), scans + c.repeats);
        const LoadResult r = loadImageData(bytes, ImageFormat::Jpeg);
        EXPECT_EQ(r.hasImage(), c.decodes) << r.error.toStdString();
        if (c.decodes) {
            EXPECT_EQ(r.image.size(), QSize(64, 48));
        } else {
            EXPECT_EQ(r.status, LoadStatus::Failed);
            EXPECT_TRUE(r.error.contains(QLatin1String(c.error))) << r.error.toStdString();
        }
        EXPECT_EQ(reservedDecodeMemory(), 0);
    }
}

// A multi-scan file reads all its scans before its first row. Cancelling
// from another thread while it does stops the decode there: the decoding
// thread, at its first report past 10 %, waits until the flag is set, and
// reports nothing more.
TEST(JpegBounds, CancelStopsAMultiScanDecodeWhileItReadsTheScans)
{
    const QByteArray bytes = withLastScanRepeated(encode(gradientImage(256, 256), Layout::ScanPerComponent), 400);
    std::atomic<bool> cancel{false};
    std::promise<void> decoding;
    int setAt = -1;
    int reportsAfter = 0;
    LoadOptions options;
    options.cancel = &cancel;
    options.progress = [&](int percent) {
        if (setAt >= 0) {
            ++reportsAfter;
        } else if (percent >= 10) {
            setAt = percent;
            decoding.set_value();
            while (!cancel.load())
                std::this_thread::yield();
        }
    };
    std::thread canceller([&] {
        decoding.get_future().wait();
        cancel = true;
    });
    const LoadResult r = loadImageData(bytes, ImageFormat::Jpeg, options);
    canceller.join();
    EXPECT_EQ(r.status, LoadStatus::Failed);
    EXPECT_FALSE(r.hasImage());
    EXPECT_EQ(r.error.toStdString(), kCancelledError);
    // Reading the scans is the first of the decode's two halves.
    EXPECT_GE(setAt, 10);
    EXPECT_LT(setAt, 50);
    EXPECT_EQ(reportsAfter, 0);
    EXPECT_EQ(reservedDecodeMemory(), 0);
}

// The same bytes give the same result read from memory as from a file, for
// every layout and colour space, whole or cut short.
TEST(JpegBounds, MemoryAndFileReadsAgree)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage source = gradientImage(120, 90);
    const QByteArray progressive = encode(source, Layout::Progressive);
    const struct {
        const char *name;
        QByteArray bytes;
        LoadStatus status;
        bool grey = false;
    } cases[] = {
        {"baseline", encode(source, Layout::Baseline), LoadStatus::Ok},
        {"progressive", progressive, LoadStatus::Ok},
        {"scan per component", encode(source, Layout::ScanPerComponent), LoadStatus::Ok},
        {"grey progressive", encode(source, Layout::Progressive, Colours::Grey), LoadStatus::Ok, true},
        {"cmyk progressive", encode(source, Layout::Progressive, Colours::Cmyk), LoadStatus::Ok},
        {"baseline cut", encode(source, Layout::Baseline).chopped(800), LoadStatus::Partial},
        {"progressive cut", progressive.left(progressive.size() * 2 / 3), LoadStatus::Partial},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const LoadOptions &options : {LoadOptions{}, thumbnailOptions()}) {
            const LoadResult fromMemory = loadImageData(c.bytes, ImageFormat::Jpeg, options);
            const LoadResult fromFile = loadImage(writeFile(dir.path(), "f.jpg", c.bytes), options);
            ASSERT_EQ(fromMemory.status, c.status) << fromMemory.error.toStdString();
            EXPECT_EQ(fromFile.status, fromMemory.status);
            EXPECT_EQ(fromFile.error, fromMemory.error);
            EXPECT_EQ(fromFile.fullSize, QSize(120, 90));
            EXPECT_EQ(fromMemory.fullSize, QSize(120, 90));
            EXPECT_EQ(fromFile.image, fromMemory.image);
        }
        const LoadResult whole = loadImageData(c.bytes, ImageFormat::Jpeg);
        if (c.status == LoadStatus::Ok) {
            const QRgb expected = source.pixel(100, 70);
            const int grey = qGray(expected);
            EXPECT_TRUE(closeColour(whole.image.pixel(100, 70), c.grey ? qRgb(grey, grey, grey) : expected, 8));
        }
    }
}

// libjpeg's memory limit leaves room for what it allocates besides the
// coefficients, whatever the shape, sampling and colours of the image, at
// full size and shrunk.
TEST(JpegBounds, ProgressiveFilesOfEveryShapeDecode)
{
    const struct {
        QSize size;
        Colours colours;
        QSize lumaSampling;
    } cases[] = {
        {{4000, 16}, Colours::Rgb, {2, 2}}, {{16, 4000}, Colours::Rgb, {2, 2}}, {{4000, 16}, Colours::Rgb, {1, 1}},
        {{3000, 40}, Colours::Rgb, {4, 2}}, {{4000, 16}, Colours::Cmyk, {}},  {{4000, 16}, Colours::Grey, {}},
        {{1, 1}, Colours::Rgb, {2, 2}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " colours " << int(c.colours)
                                        << " sampling " << c.lumaSampling.width() << "x" << c.lumaSampling.height());
        const QImage source = gradientImage(c.size.width(), c.size.height());
        const QByteArray bytes = encode(source, Layout::Progressive, c.colours, c.lumaSampling);
        for (const bool shrink : {false, true}) {
            LoadOptions options;
            if (shrink)
                options.leastSize = [](QSize) { return QSize(1, 1); };
            const LoadResult r = loadImageData(bytes, ImageFormat::Jpeg, options);
            ASSERT_EQ(r.status, LoadStatus::Ok) << r.error.toStdString();
            EXPECT_EQ(r.fullSize, c.size);
        }
    }
}

// Progressive files shrink on load by the same rule as baseline ones.
TEST(JpegBounds, ProgressiveFilesShrinkWhileDecodingLikeBaselineOnes)
{
    const QImage source = gradientImage(800, 600);
    const struct {
        QSize least;
        QSize decoded;
    } cases[] = {
        {{100, 75}, {100, 75}},
        {{101, 75}, {200, 150}},
        {{401, 1}, {500, 375}},
        {{701, 1}, {800, 600}},
    };
    for (const Layout layout : {Layout::Baseline, Layout::Progressive}) {
        const QByteArray bytes = encode(source, layout);
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << int(layout) << ": " << c.least.width() << "x" << c.least.height());
            LoadOptions options;
            options.leastSize = [&](QSize) { return c.least; };
            const LoadResult r = loadImageData(bytes, ImageFormat::Jpeg, options);
            ASSERT_EQ(r.status, LoadStatus::Ok) << r.error.toStdString();
            EXPECT_EQ(r.fullSize, QSize(800, 600));
            EXPECT_EQ(r.image.size(), c.decoded);
            const QPoint centre(c.decoded.width() / 2, c.decoded.height() / 2);
            EXPECT_TRUE(closeColour(r.image.pixel(centre), source.pixel(400, 300), 10));
        }
    }
}

// A progressive file cut short still holds a picture: cut in a later scan,
// every row is there, only less sharp; cut in the first scan, the rows of
// blocks it reached are there and the rest is background. Before, all of it
// was background.
TEST(JpegBounds, CutProgressiveFileKeepsWhatItsScansReached)
{
    const QImage source = gradientImage(64, 256);
    const QByteArray whole = encode(source, Layout::Progressive);
    const std::vector<Segment> scans = scansOf(whole);
    const Segment &first = scans.front();
    LoadOptions options;
    options.background = qRgb(1, 2, 3);

    const LoadResult late = loadImageData(whole.left(scans[3].start + 20), ImageFormat::Jpeg, options);
    ASSERT_EQ(late.status, LoadStatus::Partial) << late.error.toStdString();
    EXPECT_FALSE(late.error.isEmpty());
    for (QPoint p : {QPoint(5, 5), QPoint(32, 128), QPoint(60, 250)})
        EXPECT_TRUE(closeColour(late.image.pixel(p), source.pixel(p), 24)) << p.x() << "," << p.y();

    const LoadResult early = loadImageData(whole.left((first.start + first.end) / 2), ImageFormat::Jpeg, options);
    ASSERT_EQ(early.status, LoadStatus::Partial) << early.error.toStdString();
    EXPECT_TRUE(closeColour(early.image.pixel(10, 5), source.pixel(10, 5), 24));
    EXPECT_EQ(early.image.pixel(10, 255), qRgb(1, 2, 3));
}

// Where the rows stop being picture in a file cut short. A Huffman-coded
// file that lacks only its end marker has every row; an arithmetic-coded
// one, whose decoder pads without a warning, stops where the data ends.
TEST(JpegBounds, CutFilesKeepTheRowsBeforeTheDataEnded)
{
    const QImage source = gradientImage(64, 256);
    const QByteArray huffman = encode(source, Layout::Baseline);
    const QByteArray arithmetic = encode(source, Layout::Arithmetic);
    const struct {
        const char *name;
        QByteArray bytes;
        bool bottomIsPicture;
    } cases[] = {
        {"Huffman without its end marker", huffman.chopped(2), true},
        {"arithmetic cut in half", arithmetic.left(arithmetic.size() / 2), false},
    };
    LoadOptions options;
    options.background = qRgb(1, 2, 3);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const LoadResult r = loadImageData(c.bytes, ImageFormat::Jpeg, options);
        ASSERT_EQ(r.status, LoadStatus::Partial) << r.error.toStdString();
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_TRUE(closeColour(r.image.pixel(20, 10), source.pixel(20, 10), 10));
        if (c.bottomIsPicture) {
            EXPECT_TRUE(closeColour(r.image.pixel(20, 250), source.pixel(20, 250), 10));
        } else {
            EXPECT_EQ(r.image.pixel(20, 250), qRgb(1, 2, 3));
        }
    }
}
