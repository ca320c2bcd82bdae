// PDF sheets read back by poppler's tools as a reader sees them: one
// document of every page at the image pages' size, text that can be found,
// a first page that looks like the JPEG page, fonts embedded as subsets, and
// no document at all from a run that stopped.

#include "generation/PageRenderer.h"
#include "generation/SheetFolder.h"
#include "generation/SheetJob.h"
#include "imageio/ImageWriter.h"
#include "TestImages.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace orlin;
using orlin::test::gradientImage;
using orlin::test::readFile;
using orlin::test::writeFile;

namespace {

// A poppler tool's output; empty when it failed. The tests that need one
// skip when it is not installed.
QString runTool(const QString &tool, const QStringList &args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

#define REQUIRE_TOOL(variable, name)                                                                                   \
    const QString variable = QStandardPaths::findExecutable(QStringLiteral(name));                                    \
    if (variable.isEmpty())                                                                                            \
    GTEST_SKIP() << name " is not installed (Debian package poppler-utils)"

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

class PdfSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Ten photos: two pages of 3 x 2 cells, the second one row high. The
        // last name needs a fallback font for the Omega in the caption font.
        for (int i = 0; i < 10; ++i) {
            const QImage image = i % 3 == 2 ? gradientImage(90, 160) : gradientImage(200 + 9 * i, 150);
            const QString name = i == 9 ? QStringLiteral("Größe_Ω.jpg") : QStringLiteral("photo_%1.jpg").arg(i + 1);
            entries.push_back({writeFile(photos.path(), name, imageio::encodeJpeg(image, 90)), QStringLiteral("0")});
        }
    }

    SheetJobSpec job(const QString &folder, int format) const
    {
        SheetJobSpec s;
        s.settings.ColumnsNr = 3;
        s.settings.RowsNr = 2;
        s.settings.MaxTh = 150;
        s.settings.OutputFormat = format;
        s.sheetName = QStringLiteral("Trip");
        s.sheetFolder = withTrailingSeparator(folder);
        s.entries = entries;
        s.threads = 1;
        s.dpi = 96;
        return s;
    }

    QString pdfIn(const QTemporaryDir &folder) const { return folder.filePath(QStringLiteral("index.pdf")); }

    QTemporaryDir photos;
    std::vector<SelectionEntry> entries;
};

}  // namespace

TEST_F(PdfSheet, OneDocumentHoldsEveryPageAtTheSizeOfItsImagePage)
{
    REQUIRE_TOOL(pdfinfo, "pdfinfo");
    QTemporaryDir jpg, pdf;
    ASSERT_EQ(runSheetJob(job(jpg.path(), OutputJpeg)).outcome, SheetOutcome::Completed);
    std::vector<int> reported;
    SheetJobCallbacks cb;
    cb.pageWritten = [&](int page, const QString &path) {
        reported.push_back(page);
        EXPECT_EQ(path, pdfIn(pdf));
        EXPECT_TRUE(QFile::exists(path));  // reported once the document is there
    };
    const SheetJobResult r = runSheetJob(job(pdf.path(), OutputPdf), cb);
    EXPECT_EQ(r.outcome, SheetOutcome::Completed) << r.error.toStdString();
    EXPECT_EQ(r.pageCount, 2);
    EXPECT_EQ(r.pagesWritten, 2);
    EXPECT_EQ(reported, (std::vector<int>{1, 2}));
    EXPECT_EQ(entriesOf(pdf.path()), QStringList{"index.pdf"});

    const QString info = runTool(pdfinfo, {"-f", "1", "-l", "2", pdfIn(pdf)});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n")))) << info.toStdString();
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        // 96 pixels to the inch, 72 points: a point is 4/3 pixels.
        const QImage image(jpg.filePath(QStringLiteral("index%1.jpg").arg(page)));
        ASSERT_FALSE(image.isNull());
        const QRegularExpressionMatch size =
            QRegularExpression(QStringLiteral("Page\\s+%1 size:\\s+([0-9.]+) x ([0-9.]+) pts").arg(page)).match(info);
        ASSERT_TRUE(size.hasMatch()) << info.toStdString();
        EXPECT_DOUBLE_EQ(size.captured(1).toDouble(), image.width() * 3 / 4.0);
        EXPECT_DOUBLE_EQ(size.captured(2).toDouble(), image.height() * 3 / 4.0);
    }
}

TEST_F(PdfSheet, HeaderCaptionsAndFooterAreText)
{
    REQUIRE_TOOL(pdftotext, "pdftotext");
    QTemporaryDir pdf;
    ASSERT_EQ(runSheetJob(job(pdf.path(), OutputPdf)).outcome, SheetOutcome::Completed);
    const QString text = runTool(pdftotext, {"-enc", "UTF-8", pdfIn(pdf), "-"});
    for (const QString &expected : {QStringLiteral("Trip. Page 1 of 2"), QStringLiteral("Trip. Page 2 of 2"),
                                    QStringLiteral("photo_1.jpg"), QStringLiteral("photo_9.jpg"),
                                    QStringLiteral("Größe_Ω.jpg"), footerText()})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << " not in:\n" << text.toStdString();
}

TEST_F(PdfSheet, FontsAreEmbeddedSubsetsThatCopyAsTheirCharacters)
{
    REQUIRE_TOOL(pdffonts, "pdffonts");
    QTemporaryDir pdf;
    ASSERT_EQ(runSheetJob(job(pdf.path(), OutputPdf)).outcome, SheetOutcome::Completed);
    // name, type, encoding, then "yes" for embedded, subset and Unicode map.
    const QStringList lines = runTool(pdffonts, {pdfIn(pdf)}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(lines.isEmpty());
    for (const QString &line : lines) {
        SCOPED_TRACE(line.toStdString());
        EXPECT_TRUE(line.contains(QRegularExpression(QStringLiteral("CID TrueType\\s+Identity-H\\s+yes yes yes"))));
    }
    // The faces whole would be hundreds of kilobytes; ten thumbnails and the
    // glyphs they need are far less.
    EXPECT_LT(QFile(pdfIn(pdf)).size(), 200 * 1024);
}

TEST_F(PdfSheet, FirstPageLooksLikeTheJpegPage)
{
    REQUIRE_TOOL(pdftoppm, "pdftoppm");
    QTemporaryDir jpg, pdf, rendered;
    ASSERT_EQ(runSheetJob(job(jpg.path(), OutputJpeg)).outcome, SheetOutcome::Completed);
    ASSERT_EQ(runSheetJob(job(pdf.path(), OutputPdf)).outcome, SheetOutcome::Completed);
    const QString prefix = rendered.filePath(QStringLiteral("page"));
    runTool(pdftoppm, {"-r", "96", "-f", "1", "-l", "1", "-singlefile", "-png", pdfIn(pdf), prefix});
    const QImage shown = QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
    const QImage page = QImage(jpg.filePath(QStringLiteral("index1.jpg"))).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shown.isNull());
    ASSERT_EQ(shown.size(), page.size());

    // Both hold the thumbnails as JPEG and draw the same glyphs; what
    // differs is the edge smoothing of text and the JPEG page's blur of thin
    // coloured frames.
    qint64 difference = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QRgb a = shown.pixel(x, y), b = page.pixel(x, y);
            difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    }
    const double mean = double(difference) / (3.0 * page.width() * page.height());
    EXPECT_LT(mean, 8.0);
    // The background is the background colour, exactly; the middle of the
    // first thumbnail is the JPEG page's within JPEG's tolerance.
    EXPECT_EQ(shown.pixel(1, 1), toQRgb(SheetSettings().BckgrCol));
    const SheetJobSpec jpegJob = job(jpg.path(), OutputJpeg);
    const QPoint middle = cellRect(PageRenderer(jpegJob.settings, jpegJob.sheetName, 10, 96).geometry(), 1, 1).center();
    EXPECT_TRUE(orlin::test::closeColour(shown.pixel(middle), page.pixel(middle), 8));
}

TEST_F(PdfSheet, StoppedRunLeavesNoDocumentAndKeepsTheOldOne)
{
    const struct {
        const char *name;
        int stopBeforeImage;
        bool oldDocument;
    } cases[] = {
        {"on the second page, over an older sheet", 7, true},
        {"on the first page, in an empty folder", 2, false},
        {"after the last image", 10, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir pdf;
        if (c.oldDocument)
            writeFile(pdf.path(), QStringLiteral("index.pdf"), "the older sheet");
        int asked = 0;
        SheetJobCallbacks cb;
        cb.cancelRequested = [&] { return asked++ == c.stopBeforeImage; };
        const SheetJobResult r = runSheetJob(job(pdf.path(), OutputPdf), cb);
        if (c.stopBeforeImage < 10) {
            EXPECT_EQ(r.outcome, SheetOutcome::Cancelled);
            EXPECT_EQ(r.pagesWritten, 0);
            EXPECT_EQ(entriesOf(pdf.path()), c.oldDocument ? QStringList{"index.pdf"} : QStringList{});
            if (c.oldDocument) {
                EXPECT_EQ(readFile(pdfIn(pdf)), QByteArray("the older sheet"));
            }
        } else {
            // Never asked again: the run completes and replaces the old sheet.
            EXPECT_EQ(r.outcome, SheetOutcome::Completed);
            EXPECT_TRUE(readFile(pdfIn(pdf)).startsWith("%PDF-"));
        }
    }
}
