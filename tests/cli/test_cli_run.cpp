// orlin-sheet end to end, as a script uses it: the real executable on
// files the test makes, checking exit status, messages and pages.

#include "imageio/ImageWriter.h"
#include "TestImages.h"
#include "ToolRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using orlin::test::gradientImage;
using orlin::test::orlinSheet;
using orlin::test::ToolRun;
using orlin::test::withOrientation;
using orlin::test::writeFile;

namespace {

class CliRun : public ::testing::Test {
protected:
    // Three readable JPEGs with mixed-case extensions, one text file, and a .jpg that holds no
    // JPEG data. Tests count on this mix.
    void SetUp() override
    {
        // The image is encoded once and the same bytes go into all three files.
        const QByteArray landscape = orlin::imageio::encodeJpeg(gradientImage(300, 200), 90);
        for (const char *name : {"IMG_10.jpg", "IMG_2.JPG", "IMG_1.jpeg"})
            writeFile(photos.path(), QLatin1String(name), landscape);
        writeFile(photos.path(), "readme.txt", "not an image");
        writeFile(photos.path(), "broken.jpg", "not a jpeg either");
    }
    QString out(const QString &rest = {}) const { return QDir(output.path()).filePath(rest); }

    // Both folders are deleted with their contents when each test ends.
    QTemporaryDir photos, output;
};

}  // namespace

TEST_F(CliRun, FolderGivesItsImagesInNameOrderAndSkipsUnreadable)
{
    // 2 x 2 cells hold four images, so the three readable images fit on one page and no index2 may
    // appear.
    const ToolRun r = orlinSheet({"-o", out("albums"), "-n", "Trip", "--columns", "2", "--rows", "2", photos.path()});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(out("albums/Trip/index1.jpg")));
    EXPECT_FALSE(QFile::exists(out("albums/Trip/index2.jpg")));
    EXPECT_TRUE(r.err.contains(QStringLiteral("broken.jpg"))) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("readme.txt")));  // not an image type: never considered
    // broken.jpg is counted as skipped, not as an image.
    EXPECT_TRUE(r.err.contains(QStringLiteral("1 pages, 3 images, 1 skipped"))) << r.err.toStdString();
}

TEST_F(CliRun, ExistingSheetIsKeptUnlessOverwriteIsGiven)
{
    // A single file as input, and -q, so only the exit codes matter here.
    const QStringList args = {"-q", "-o", out(), "-n", "S", photos.filePath("IMG_1.jpeg")};
    ASSERT_EQ(orlinSheet(args).exitCode, 0);
    QFile marker(out("S/index1.jpg"));
    // Replaces the page with a marker, to see whether later runs write over it.
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write("mine");
    marker.close();

    // The second run finds index1.jpg, exits with 1, names --overwrite, and leaves the marker in
    // place.
    const ToolRun refused = orlinSheet(args);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("--overwrite"))) << refused.err.toStdString();
    EXPECT_EQ(orlin::test::readFile(out("S/index1.jpg")), QByteArray("mine"));

    EXPECT_EQ(orlinSheet(QStringList{"--overwrite"} + args).exitCode, 0);
    EXPECT_NE(orlin::test::readFile(out("S/index1.jpg")), QByteArray("mine"));
    // BMP pages are another format: the JPEG sheet does not stop them.
    EXPECT_EQ(orlinSheet(QStringList{"--format", "bmp"} + args).exitCode, 0);
    EXPECT_TRUE(QFile::exists(out("S/index1.bmp")));
}

TEST_F(CliRun, ExitStatusTellsUsageFromRunFailures)
{
    // A bad option value is a usage error: exit 2, and exactly one line on stderr that starts with
    // the program name and the option.
    const ToolRun usage = orlinSheet({"--columns", "x", "-o", out(), "-n", "S", photos.path()});
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_TRUE(usage.err.startsWith(QStringLiteral("orlin-sheet: --columns")));
    EXPECT_EQ(usage.err.count(QLatin1Char('\n')), 1);

    // The only input cannot be read, so there are no pages. That is a run failure (1), not a usage
    // error (2).
    const ToolRun nothing = orlinSheet({"-o", out(), "-n", "S", photos.filePath("broken.jpg")});
    EXPECT_EQ(nothing.exitCode, 1);

    // A file where the output folder should be: nothing can be written.
    writeFile(output.path(), "blocker", "x");
    // The output folder's path is taken by a file, and the message must name it.
    const ToolRun blocked = orlinSheet({"-o", out("blocker"), "-n", "S", photos.path()});
    EXPECT_EQ(blocked.exitCode, 1);
    EXPECT_TRUE(blocked.err.contains(QStringLiteral("blocker"))) << blocked.err.toStdString();

    // Help needs no other option, goes to stdout, and exits 0.
    const ToolRun help = orlinSheet({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: orlin-sheet")));
}

TEST_F(CliRun, FilesOfTheUserInTheOutputFolderSurviveARunWithoutSheetName)
{
    writeFile(output.path(), "test.txt", "the user's notes");
    // An empty -n writes pages straight into the output folder, with no sheet folder of its own.
    const ToolRun r = orlinSheet({"-q", "-o", out(), "-n", "", photos.filePath("IMG_1.jpeg")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(out("index1.jpg")));
    EXPECT_EQ(orlin::test::readFile(out("test.txt")), QByteArray("the user's notes"));
    // Hidden entries are listed too, so anything else the run left behind would show up here.
    EXPECT_EQ(QDir(out()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"index1.jpg", "test.txt"}));
}

#ifdef Q_OS_UNIX
TEST_F(CliRun, FailuresNameWhatFailedWithTheSystemsReason)
{
    // A file named S stands where the sheet folder must be made.
    writeFile(output.path(), "S", "a file where the sheet folder should be");
    const ToolRun noFolder = orlinSheet({"-q", "-o", out(), "-n", "S", photos.path()});
    EXPECT_EQ(noFolder.exitCode, 1);
    // The system's message text varies by platform and locale, so the expected text is built the
    // same way.
    const QString exists = QString::fromLocal8Bit(std::strerror(EEXIST));
    // trimmed() drops the trailing newline. out("S/") keeps the trailing separator the message is
    // expected to show.
    EXPECT_EQ(noFolder.err.trimmed(), QStringLiteral("orlin-sheet: cannot create the sheet folder %1: %2")
                                          .arg(QDir::toNativeSeparators(out("S/")), exists));

    // A limit on file sizes stands in for a full disk: the page is cut
    // short, and the message says why instead of "Unknown error".
    const QString limited = QStringLiteral("trap '' XFSZ; ulimit -f 8; exec \"$0\" \"$@\"");
    // trap '' XFSZ ignores the signal, so an oversized write fails with EFBIG instead of killing
    // the process. ulimit -f 8 caps the file size at 8 blocks. exec then runs orlin-sheet, passed
    // as $0, with the remaining arguments as $@.
    QProcess p;
    p.start(QStringLiteral("/bin/sh"), {"-c", limited, QStringLiteral(ORLIN_SHEET_EXE), "-q", "--format", "bmp", "-o",
                                        out(), "-n", "Full", photos.path()});
    // waitForFinished returns false on a timeout, which fails the test at this point.
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("could not write %1: %2")
                                 .arg(QDir::toNativeSeparators(out("Full/index1.bmp")),
                                      QString::fromLocal8Bit(std::strerror(EFBIG)))))
        << err.toStdString();
}
#endif

TEST_F(CliRun, ExifOrientationStandsPortraitsUpright)
{
    const QByteArray plain = orlin::imageio::encodeJpeg(gradientImage(300, 200), 90);
    const struct {
        int orientation;  // 0: no EXIF block at all
        bool turned;
    } cases[] = {{0, false}, {1, false}, {3, false}, {6, true}, {8, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.orientation);
        QTemporaryDir dir;
        // Each case gets its own folder and its own sheet name, so the pages cannot overwrite one
        // another.
        const QString file = writeFile(dir.path(), "p.jpg", c.orientation ? withOrientation(plain, c.orientation) : plain);
        const QString sheet = QStringLiteral("o%1").arg(c.orientation);
        ASSERT_EQ(orlinSheet({"-q", "--format", "bmp", "--cell", "100", "-o", out(), "-n", sheet, file}).exitCode, 0);
        // A 300 x 200 image fits 98 x 65; turned a quarter it is 65 x 98. The
        // cell's fill shows left of a turned thumbnail at mid-height.
        const QImage page(out(sheet + "/index1.bmp"));
        ASSERT_FALSE(page.isNull());
        // The 100-pixel cell's top-left corner is taken 10 pixels from the left and 140 pixels
        // above the page's bottom edge.
        const QRect cell(10, page.height() - 10 - 130, 100, 100);
        // Sampled 10 pixels in from the cell's left at mid-height. A 98-wide thumbnail covers this
        // pixel. A 65-wide one, if centred, leaves about (100 - 65) / 2 = 17 pixels of fill on
        // each side.
        const QRgb leftOfCentre = page.pixel(cell.left() + 10, cell.top() + 50);
        const QRgb cellColour = qRgb(0, 171, 253);
        // An exact match is possible because BMP pages are stored without lossy encoding.
        EXPECT_EQ(leftOfCentre == cellColour, c.turned);
    }
}

TEST_F(CliRun, PagesAreTheSameWhateverTheScreenScale)
{
    // A scaled interface (a high-density screen) turns the toolkit's font
    // hinting off by default; the pages' glyphs must not follow it.
    QProcessEnvironment scaled = QProcessEnvironment::systemEnvironment();
    // QT_SCALE_FACTOR 2 makes Qt scale the interface by two for the second run only.
    scaled.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    // -o and -n are added per run, so the two runs write to separate folders.
    const QStringList args{"-q", "--format", "bmp", "--headline", "Sheet $n, page $p", photos.path()};
    ASSERT_EQ(orlinSheet(QStringList{"-o", out("plain"), "-n", "S"} + args).exitCode, 0);
    ASSERT_EQ(orlinSheet(QStringList{"-o", out("scaled"), "-n", "S"} + args, scaled).exitCode, 0);
    QFile plain(out("plain/S/index1.bmp")), atScale(out("scaled/S/index1.bmp"));
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    ASSERT_TRUE(atScale.open(QIODevice::ReadOnly));
    // The two pages must be equal byte for byte.
    EXPECT_TRUE(plain.readAll() == atScale.readAll());
}

TEST_F(CliRun, PngAndPdfFormatsNameTheirFilesAndAnExistingDocumentNeedsOverwrite)
{
    const QStringList args = {"-q", "-o", out(), "-n", "S", photos.path()};
    // The PNG run comes first, so its index1.png is in the folder when the PDF run starts.
    ASSERT_EQ(orlinSheet(QStringList{"--format", "png"} + args).exitCode, 0);
    EXPECT_TRUE(QFile::exists(out("S/index1.png")));

    const QStringList pdf = QStringList{"--format", "pdf"} + args;
    const ToolRun made = orlinSheet(pdf);
    EXPECT_EQ(made.exitCode, 0) << made.err.toStdString();
    // A PDF file starts with "%PDF-".
    EXPECT_TRUE(orlin::test::readFile(out("S/index.pdf")).startsWith("%PDF-"));
    // The PDF run writes only index.pdf and leaves the earlier PNG page alone. Hidden files are
    // listed so any leftover temporary file would fail the test.
    EXPECT_EQ(QDir(out("S")).entryList(QDir::Files | QDir::Hidden), (QStringList{"index.pdf", "index1.png"}));

    // The document stands for the whole sheet: it is what --overwrite guards.
    const ToolRun refused = orlinSheet(pdf);
    // A second PDF run refuses, since index.pdf exists, and names both the file and --overwrite.
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("index.pdf")) && refused.err.contains(QStringLiteral("--overwrite")))
        << refused.err.toStdString();
    EXPECT_EQ(orlinSheet(QStringList{"--overwrite"} + pdf).exitCode, 0);
}
