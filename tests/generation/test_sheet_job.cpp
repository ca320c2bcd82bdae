// The page loop without any window: pages in order, cancel before an image,
// write failures, blank cells, progress, and the same bytes whatever the
// number of decoding threads.

#include "generation/PageFiles.h"
#include "generation/PageFonts.h"
#include "generation/SheetFolder.h"
#include "generation/SheetJob.h"
#include "imageio/ImageLoader.h"
#include "imageio/ImageWriter.h"
#include "TestImages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <sys/stat.h>
#endif

using namespace orlin;
using orlin::test::gradientImage;
using orlin::test::readFile;
using orlin::test::writeFile;

namespace {

// count small photos of different sizes, some portrait.
std::vector<SelectionEntry> makePhotos(const QString &dir, int count)
{
    // Every third photo is portrait, 60 + i by 120; the rest are landscape and grow 7 wider each.
    // Two-digit names keep name order equal to entry order, and the second field cycles through 0,
    // 90, 180 and 270.
    std::vector<SelectionEntry> entries;
    for (int i = 0; i < count; ++i) {
        const QImage image = i % 3 == 2 ? gradientImage(60 + i, 120) : gradientImage(200 + 7 * i, 150);
        const QString name = QStringLiteral("photo_%1.jpg").arg(i + 1, 2, 10, QLatin1Char('0'));
        entries.push_back({writeFile(dir, name, imageio::encodeJpeg(image, 85)), QString::number(i % 4 * 90)});
    }
    return entries;
}

// 60-pixel thumbnails keep pages small. The folder is given its trailing separator, and threads
// keep their default.
SheetJobSpec job(const QString &folder, std::vector<SelectionEntry> entries, int columns, int rows)
{
    SheetJobSpec s;
    s.settings.ColumnsNr = columns;
    s.settings.RowsNr = rows;
    s.settings.MaxTh = 60;
    s.sheetName = QStringLiteral("Test");
    s.sheetFolder = withTrailingSeparator(folder);
    s.entries = std::move(entries);
    s.dpi = 96;
    return s;
}

QStringList pagesIn(const QString &folder)
{
    // Name order puts index10 before index2, so these cases stay under ten pages.
    return QDir(folder).entryList({QStringLiteral("index*")}, QDir::Files, QDir::Name);
}

}  // namespace

TEST(SheetJob, WritesEveryPageInOrder)
{
    QTemporaryDir src, out;
    SheetJobSpec s = job(out.path(), makePhotos(src.path(), 9), 2, 2);  // 4 per page: 3 pages
    std::vector<int> written;
    SheetJobCallbacks cb;
    cb.pageWritten = [&](int page, const QString &path) {
        written.push_back(page);
        EXPECT_TRUE(QFile::exists(path));
    };
    const SheetJobResult r = runSheetJob(s, cb);
    EXPECT_EQ(r.outcome, SheetOutcome::Completed);
    EXPECT_EQ(r.pageCount, 3);
    EXPECT_EQ(r.pagesWritten, 3);
    EXPECT_EQ(r.imagesDrawn, 9);
    EXPECT_EQ(written, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(pagesIn(out.path()), (QStringList{"index1.jpg", "index2.jpg", "index3.jpg"}));
    // Full pages have two rows of M + 30; page 3 holds one entry, one row.
    const int band = textHeight(headerFont(s.settings, 96)) + 10;
    // With M = 60 a cell steps 70 across and 90 down, so a full page is 2 × 70 + 10 = 150 wide.
    EXPECT_EQ(imageio::loadImage(out.filePath("index1.jpg")).image.size(), QSize(2 * 70 + 10, 2 * 90 + band + 10));
    EXPECT_EQ(imageio::loadImage(out.filePath("index3.jpg")).image.size(), QSize(2 * 70 + 10, 90 + band + 10));
    // No test.txt may remain in the sheet folder after the run.
    EXPECT_FALSE(QFile::exists(out.filePath("test.txt")));
}

TEST(SheetJob, CancelLeavesThePagesBeforeIt)
{
    QTemporaryDir src;
    const auto photos = makePhotos(src.path(), 20);  // 5 pages of 4
    const struct {
        const char *name;
        int cancelBeforeImage;  // the image whose check sees the request
        QStringList pages;
    } cases[] = {
        {"on page 3, not its last image", 9, {"index1.jpg", "index2.jpg"}},
        {"after the last image of page 3", 12, {"index1.jpg", "index2.jpg", "index3.jpg"}},
        {"before the first image", 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir out;
        int asked = 0;
        SheetJobCallbacks cb;
        // cancelRequested is asked once before each image, and the counter answers yes on the call
        // with that zero-based index, so exactly that many images are drawn. A page is written
        // only once its last image is drawn. So a stop at 9 leaves page 3 with one image and
        // unwritten, while a stop at 12 comes after three full pages.
        cb.cancelRequested = [&] { return asked++ == c.cancelBeforeImage; };
        const SheetJobResult r = runSheetJob(job(out.path(), photos, 2, 2), cb);
        EXPECT_EQ(r.outcome, SheetOutcome::Cancelled);
        EXPECT_EQ(pagesIn(out.path()), c.pages);
        EXPECT_EQ(r.imagesDrawn, c.cancelBeforeImage);
    }
}

// 13 photos on 3 × 2 pages make three pages, and one and four decoding threads must give identical
// files.
TEST(SheetJob, PagesAreTheSameBytesWhateverTheThreads)
{
    QTemporaryDir src, one, many;
    const auto photos = makePhotos(src.path(), 13);
    SheetJobSpec s = job(one.path(), photos, 3, 2);
    s.threads = 1;
    ASSERT_EQ(runSheetJob(s).outcome, SheetOutcome::Completed);
    s.sheetFolder = withTrailingSeparator(many.path());
    s.threads = 4;
    ASSERT_EQ(runSheetJob(s).outcome, SheetOutcome::Completed);
    const QStringList pages = pagesIn(one.path());
    ASSERT_EQ(pages.size(), 3);
    EXPECT_EQ(pagesIn(many.path()), pages);
    for (const QString &p : pages)
        EXPECT_EQ(readFile(one.filePath(p)), readFile(many.filePath(p))) << p.toStdString();
}

TEST(SheetJob, UnreadableImagesBecomeBlankCellsAndTheRunGoesOn)
{
    QTemporaryDir src, out;
    auto entries = makePhotos(src.path(), 2);
    // The list becomes photo, text file, photo, missing file: four entries on one 2 × 2 page. The
    // two that cannot be read count both as drawn and as blank.
    entries.insert(entries.begin() + 1, {writeFile(src.path(), "notes.jpg", "text, not an image"), "0"});
    entries.push_back({src.filePath("vanished.jpg"), "90"});
    const SheetJobResult r = runSheetJob(job(out.path(), entries, 2, 2));
    EXPECT_EQ(r.outcome, SheetOutcome::Completed);
    EXPECT_EQ(r.imagesDrawn, 4);
    EXPECT_EQ(r.blankImages, 2);
    EXPECT_EQ(pagesIn(out.path()), QStringList{"index1.jpg"});
}

TEST(SheetJob, FailedWriteStopsWithThePathAndReason)
{
    QTemporaryDir src, out;
    // Two missing folder levels make the first page's write fail, and no page counts as written.
    SheetJobSpec s = job(out.filePath("missing/folder"), makePhotos(src.path(), 3), 2, 2);
    const SheetJobResult r = runSheetJob(s);
    EXPECT_EQ(r.outcome, SheetOutcome::WriteFailed);
    EXPECT_TRUE(r.failedPath.endsWith(QStringLiteral("index1.jpg")));
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(r.pagesWritten, 0);
}

#ifdef Q_OS_UNIX
namespace {

// A limit on the size of files written stands in for a full disk: the
// system takes part of a write and refuses the next, as a full disk does.
// Held for the scope; a refused write then fails with EFBIG instead of
// ending the process.
class FileSizeLimit {
public:
    // The old limits are kept for the destructor. SIGXFSZ is ignored before the soft limit drops,
    // since its default action ends the process.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = old_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    // The limit is restored before the old handler, so no write meets the lowered limit while the
    // signal has its default action.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
    }

private:
    rlimit old_{};
    void (*oldSignal_)(int) = nullptr;
};

// The system's own message for an errno value, in the local encoding, which the failure texts must
// equal.
QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

TEST(PageFiles, FullDiskFailsWithTheSystemsReasonAndKeepsThePreviousPage)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir.path(), "index1.bmp", "the previous page");
    SheetSettings bmp;
    bmp.OutputFormat = OutputBmp;
    QString error;
    {
        const FileSizeLimit limit(16 * 1024);
        EXPECT_FALSE(writePageFile(gradientImage(300, 200), path, bmp, &error));  // 180 KB as a BMP
    }
    EXPECT_EQ(error, systemText(EFBIG));
    // The old page keeps its bytes, and no other file, hidden or not, is left behind by the failed
    // write.
    EXPECT_EQ(readFile(path), QByteArray("the previous page"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"index1.bmp"});

    // A device that refuses every byte.
    QFile full(QStringLiteral("/dev/full"));
    // Unbuffered sends each write straight to the device. Where /dev/full cannot be opened, this
    // part is passed over.
    if (full.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        EXPECT_FALSE(imageio::writeAll(full, QByteArray(4096, 'x'), &error));
        EXPECT_EQ(error, systemText(ENOSPC));
    }
}

TEST(PageFiles, PdfDocumentThatCannotBeWrittenFailsWithTheSystemsReason)
{
    QTemporaryDir src, out;
    const QString previous = writeFile(out.path(), "index.pdf", "the previous sheet");
    SheetJobSpec s = job(out.path(), makePhotos(src.path(), 9), 2, 2);
    s.settings.OutputFormat = OutputPdf;
    SheetJobResult r;
    {
        const FileSizeLimit limit(8 * 1024);  // less than the first page's thumbnails
        r = runSheetJob(s);
    }
    EXPECT_EQ(r.outcome, SheetOutcome::WriteFailed);
    // The failure names the document's final path, and the older document keeps its bytes.
    EXPECT_EQ(r.failedPath, previous);
    EXPECT_EQ(r.error, systemText(EFBIG));
    EXPECT_EQ(r.pagesWritten, 0);
    EXPECT_EQ(readFile(previous), QByteArray("the previous sheet"));
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"index.pdf"});
}

TEST(PageFiles, FifoInThePagesPlaceIsLeftAlone)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("index1.jpg");
    // A FIFO, and then a link to it, stand where pages 1 and 2 would be written.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = dir.filePath("index2.jpg");
    ASSERT_TRUE(QFile::link(fifo, link));
    for (const QString &path : {fifo, link}) {
        SCOPED_TRACE(path.toStdString());
        QString error;
        EXPECT_FALSE(writePageFile(gradientImage(40, 30), path, SheetSettings(), &error));
        EXPECT_EQ(error, QStringLiteral("not a regular file"));
    }
    const QFileInfo after(fifo);
    // The FIFO is still there, neither replaced by a regular file nor turned into a link.
    EXPECT_TRUE(after.exists() && !after.isFile() && !after.isSymLink());
}
#endif

TEST(SheetJob, ProgressReportsEveryImage)
{
    QTemporaryDir src, out;
    std::vector<int> overall;
    int lastImagePercent = -1;
    SheetJobCallbacks cb;
    // imageStarted comes once per image, in order, with the overall percent. For 8 images, 62.5
    // gives 62, and the last, 100, is held at 99.
    cb.imageStarted = [&](int index, int percent) {
        EXPECT_EQ(index, int(overall.size()));
        overall.push_back(percent);
    };
    // The last per-image value reported must be 100.
    cb.imageProgress = [&](int p) { lastImagePercent = p; };
    runSheetJob(job(out.path(), makePhotos(src.path(), 8), 2, 2), cb);
    EXPECT_EQ(overall, (std::vector<int>{12, 25, 38, 50, 62, 75, 88, 99}));
    EXPECT_EQ(lastImagePercent, 100);

    overall.clear();
    QTemporaryDir out2;
    // A single image gives 99, not 100.
    runSheetJob(job(out2.path(), makePhotos(src.path(), 1), 2, 2), cb);
    EXPECT_EQ(overall, std::vector<int>{99});
}

TEST(SheetJob, BmpPagesAndAnEmptyListWriteNothingElse)
{
    QTemporaryDir src, out;
    SheetJobSpec s = job(out.path(), makePhotos(src.path(), 3), 2, 2);
    s.settings.OutputFormat = OutputBmp;
    ASSERT_EQ(runSheetJob(s).outcome, SheetOutcome::Completed);
    EXPECT_EQ(pagesIn(out.path()), QStringList{"index1.bmp"});
    // Bytes 28 and 29 of a BMP file hold the bits per pixel, little-endian; 0x18 is 24.
    EXPECT_EQ(readFile(out.filePath("index1.bmp")).mid(28, 2), QByteArray("\x18\x00", 2));  // 24 bits

    QTemporaryDir empty;
    // An empty entry list completes with no page and no file written.
    const SheetJobResult r = runSheetJob(job(empty.path(), {}, 2, 2));
    EXPECT_EQ(r.outcome, SheetOutcome::Completed);
    EXPECT_EQ(r.pagesWritten, 0);
    EXPECT_TRUE(pagesIn(empty.path()).isEmpty());
}

TEST(SheetJob, PngPagesHoldTheBmpPagesPixelForPixel)
{
    QTemporaryDir src, bmp, png;
    const auto photos = makePhotos(src.path(), 5);
    SheetJobSpec s = job(bmp.path(), photos, 2, 2);
    s.settings.OutputFormat = OutputBmp;
    ASSERT_EQ(runSheetJob(s).outcome, SheetOutcome::Completed);
    s.sheetFolder = withTrailingSeparator(png.path());
    s.settings.OutputFormat = OutputPng;
    ASSERT_EQ(runSheetJob(s).outcome, SheetOutcome::Completed);
    EXPECT_EQ(pagesIn(png.path()), (QStringList{"index1.png", "index2.png"}));
    for (const char *page : {"index1", "index2"}) {
        SCOPED_TRACE(page);
        const QImage lossless(png.filePath(QLatin1String(page) + ".png"));
        const QImage exact(bmp.filePath(QLatin1String(page) + ".bmp"));
        ASSERT_FALSE(lossless.isNull());
        // After conversion to RGB32, the lossless PNG and the BMP must hold equal pixels.
        EXPECT_TRUE(lossless.convertToFormat(QImage::Format_RGB32) == exact.convertToFormat(QImage::Format_RGB32));
    }
}

TEST(SheetFolder, BuildsTheSameFolderWithOrWithoutTrailingSeparator)
{
    const QString sep = QDir::separator();
    // The output folder and sheet name are joined by one separator, and the result ends with one,
    // whether or not the folder already did.
    EXPECT_EQ(sheetFolderPath("/out", "Sheet"), "/out" + sep + "Sheet" + sep);
    EXPECT_EQ(sheetFolderPath("/out/", "Sheet"), "/out/Sheet" + sep);
    EXPECT_EQ(sheetFolderPath("/out/", ""), QStringLiteral("/out/"));  // empty name: the output folder
    QTemporaryDir dir;
    QString error;
    // proveWritable succeeds on an existing folder without leaving test.txt, and fails with a
    // reason on a folder that does not exist.
    EXPECT_TRUE(proveWritable(withTrailingSeparator(dir.path()), &error));
    EXPECT_FALSE(QFile::exists(dir.filePath("test.txt")));
    EXPECT_FALSE(proveWritable(withTrailingSeparator(dir.filePath("nope")), &error));
    EXPECT_FALSE(error.isEmpty());
    // Only one missing level is created; a path that needs two new levels fails.
    EXPECT_TRUE(createSingleLevel(dir.filePath("one")));
    EXPECT_FALSE(createSingleLevel(dir.filePath("two/levels")));
}
