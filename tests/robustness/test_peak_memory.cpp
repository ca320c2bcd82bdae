// The peak memory of orlin-sheet, measured by the kernel on the real tool
// run as a child process: headers declaring enormous pictures among good
// images, and 50-megapixel photos in the formats a camera or scanner
// writes uncompressed-ish. Readers stream rows into a resampler sized for
// the cell, so none of these may cost memory in proportion to the picture.

#include "DamagedFiles.h"
#include "BigImages.h"
#include "GoodCells.h"
#include "PeakMemory.h"

#include "cli/InputFiles.h"
#include "generation/SheetFolder.h"
#include "support/TestImages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

using namespace orlin;
using namespace orlin::robustness;

namespace {

constexpr int kBigWidth = 8700;  // 50.46 megapixels
constexpr int kBigHeight = 5800;

class PeakMemory : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (builtWithAddressSanitizer())
            GTEST_SKIP() << "AddressSanitizer's shadow memory makes resident sizes meaningless";
        ASSERT_TRUE(in.isValid() && out.isValid());
    }

    MeasuredRun sheet(const QString &input, const QString &name)
    {
        return runMeasured(QStringLiteral(ORLIN_SHEET_EXE),
                           sheetToolLayout() + QStringList{"-o", out.path(), "-n", name, input}, 300);
    }

    WrittenSheet written(const QString &name, const QString &input) const
    {
        return {withTrailingSeparator(QDir(out.path()).filePath(name)), sheetLayoutSettings(),
                cli::collectInputs({input}, true).entries};
    }

    // The figure goes into the test's output and its XML report.
    void report(const char *what, const MeasuredRun &run, int boundMb)
    {
        const double peakMb = double(run.peakRssKb) / 1024.0;
        RecordProperty("peak_rss_kb", int(run.peakRssKb));
        std::printf("[ peak RSS ] %s: %.1f MB (bound %d MB)\n", what, peakMb, boundMb);
        std::fflush(stdout);
    }

    // A big photo alone on a sheet: the run succeeds, the cell shows the
    // photo (mid-grey at its centre, not the cell colour), under the bound.
    void expectBigPhotoUnder(const QString &path, const char *what, int boundMb)
    {
        const MeasuredRun run = sheet(path, QStringLiteral("Big"));
        report(what, run, boundMb);
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
        const QImage cell = cellImage(written(QStringLiteral("Big"), path), 0);
        ASSERT_FALSE(cell.isNull());
        const QRgb centre = cell.pixel(cell.width() / 2, cell.height() / 2);
        EXPECT_TRUE(test::closeColour(centre, qRgb(127, 127, 127), 16)) << std::hex << centre;
        EXPECT_LT(run.peakRssKb, qint64(boundMb) * 1024);
    }

    QTemporaryDir in, out;
};

}  // namespace

TEST_F(PeakMemory, SizeBombsAmongGoodImagesStayUnder400MB)
{
    QTemporaryDir goodIn;
    const QStringList good = writeGoodImages(goodIn.path());
    for (const QString &path : good)
        ASSERT_TRUE(QFile::copy(path, QDir(in.path()).filePath(QFileInfo(path).fileName())));
    for (const DamagedFile &bomb : sizeBombs(sampleFiles()))
        test::writeFile(in.path(), bomb.name, bomb.bytes);

    const MeasuredRun run = sheet(in.path(), QStringLiteral("Bombs"));
    report("size bombs among good images", run, 400);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_LT(run.peakRssKb, 400 * 1024);

    ASSERT_EQ(sheet(goodIn.path(), QStringLiteral("Alone")).exitCode, 0);
    const QStringList differ =
        cellsThatDiffer(written(QStringLiteral("Bombs"), in.path()), written(QStringLiteral("Alone"), goodIn.path()), good);
    EXPECT_TRUE(differ.isEmpty()) << differ.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PeakMemory, FiftyMegapixelPngStaysUnder120MB)
{
    const QString path = in.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(writeBigPng(path, kBigWidth, kBigHeight));
    expectBigPhotoUnder(path, "50-megapixel PNG", 120);
}

TEST_F(PeakMemory, FiftyMegapixelLzwTiffStaysUnder120MB)
{
    const QString path = in.filePath(QStringLiteral("photo.tif"));
    ASSERT_TRUE(writeBigLzwTiff(path, kBigWidth, kBigHeight));
    expectBigPhotoUnder(path, "50-megapixel LZW TIFF", 120);
}
