// Damaged files through the real orlin-sheet, as a user meets them: one
// folder holding a share of every kind of damage among good images. The
// run completes, every file is either drawn or skipped, and the good images
// come out as in a run of them alone.

#include "DamagedFiles.h"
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

using namespace orlin;
using namespace orlin::robustness;

namespace {

// Every seventh cut or flip, and all the rest but the size bombs (the
// memory test runs those through the tool).
bool takenForTheTool(const DamagedFile &file, int &mechanicalSeen)
{
    switch (file.damage) {
    case Damage::Truncated:
    case Damage::BitFlips: return mechanicalSeen++ % 7 == 0;
    case Damage::SizeBomb: return false;
    default: return true;
    }
}

WrittenSheet written(const QString &outFolder, const QString &name, const QString &inFolder)
{
    return {withTrailingSeparator(QDir(outFolder).filePath(name)), sheetLayoutSettings(),
            cli::collectInputs({inFolder}, true).entries};
}

}  // namespace

TEST(DamagedFilesThroughTheTool, AMixedFolderCompletesAndDrawsTheGoodImagesAsAlone)
{
    QTemporaryDir mixedIn, goodIn, out;
    const QStringList good = writeGoodImages(goodIn.path());
    for (const QString &path : good)
        ASSERT_TRUE(QFile::copy(path, QDir(mixedIn.path()).filePath(QFileInfo(path).fileName())));
    int files = int(good.size());
    int mechanicalSeen = 0;
    for (const DamagedFile &file : allDamagedFiles(sampleFiles())) {
        if (takenForTheTool(file, mechanicalSeen)) {
            test::writeFile(mixedIn.path(), file.name, file.bytes);
            ++files;
        }
    }

    const QString tool = QStringLiteral(ORLIN_SHEET_EXE);
    const MeasuredRun mixed =
        runMeasured(tool, sheetToolLayout() + QStringList{"-o", out.path(), "-n", "Mixed", mixedIn.path()}, 300);
    ASSERT_EQ(mixed.exitCode, 0) << mixed.output.toStdString();
    const MeasuredRun alone =
        runMeasured(tool, sheetToolLayout() + QStringList{"-o", out.path(), "-n", "Alone", goodIn.path()}, 60);
    ASSERT_EQ(alone.exitCode, 0) << alone.output.toStdString();

    // The summary accounts for every file: drawn, or skipped because its
    // header could not be read.
    const cli::InputScan scan = cli::collectInputs({mixedIn.path()}, true);
    EXPECT_EQ(int(scan.entries.size() + scan.skipped.size()), files);
    const QString summary = QStringLiteral("%1 images, %2 skipped").arg(scan.entries.size()).arg(scan.skipped.size());
    EXPECT_TRUE(mixed.output.contains(summary)) << summary.toStdString() << "\n" << mixed.output.toStdString();

    const QStringList differ = cellsThatDiffer(written(out.path(), "Mixed", mixedIn.path()),
                                               written(out.path(), "Alone", goodIn.path()), good);
    EXPECT_TRUE(differ.isEmpty()) << differ.join(QLatin1Char('\n')).toStdString();
}
