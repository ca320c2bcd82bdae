// Damaged files through the page engine in this process: each one alone
// through makeThumbnail(), which every cell of a run comes through, and all
// of them in one run among good images. A damaged file gives a blank cell
// or the part of its picture that could be read, never a crash, a hang or
// a whole picture made up from nothing; the good images come out as they
// do without it.

#include "DamagedFiles.h"
#include "DecodeWatch.h"
#include "GoodCells.h"
#include "SampleFiles.h"

#include "generation/PageFonts.h"
#include "generation/SheetFolder.h"
#include "generation/SheetJob.h"
#include "generation/Thumbnail.h"
#include "support/TestImages.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>

using namespace orlin;
using namespace orlin::robustness;

namespace {

const char *statusName(imageio::LoadStatus status)
{
    switch (status) {
    case imageio::LoadStatus::Ok: return "whole";
    case imageio::LoadStatus::Partial: return "partial";
    case imageio::LoadStatus::Failed: return "blank";
    case imageio::LoadStatus::Unsupported: return "unsupported";
    }
    return "?";
}

// Why a cell made from a damaged file is wrong; empty when it is right.
// intact: the cell of the sample the file was made from, if any.
QString cellProblem(const DamagedFile &file, const Thumbnail &cell, const ThumbnailRequest &request,
                    const QImage &intact)
{
    const QSize box(request.cellSize - 2, request.cellSize - 2);
    const QImage &image = cell.image;
    if (image.isNull())
        return QStringLiteral("no picture for the cell");
    if (image.format() != QImage::Format_RGB32)
        return QStringLiteral("picture in QImage format %1").arg(int(image.format()));
    if (image.width() > box.width() || image.height() > box.height())
        return QStringLiteral("picture of %1 x %2 does not fit the cell").arg(image.width()).arg(image.height());
    if (cell.isBlank()) {
        if (image.size() != box)
            return QStringLiteral("blank of %1 x %2 instead of the cell's box").arg(image.width()).arg(image.height());
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) != request.fill)
                    return QStringLiteral("blank but not all in the cell colour");
            }
        }
        return {};
    }
    if (cell.status != imageio::LoadStatus::Ok)
        return {};
    switch (file.whole) {
    case WholeReading::Allowed: return {};
    case WholeReading::IfUnchanged:
        if (!intact.isNull() && image == intact)
            return {};
        return QStringLiteral("read whole, no error reported, but not as the intact picture");
    case WholeReading::Wrong: break;
    }
    return QStringLiteral("read as a whole picture, no error reported");
}

class DamagedFilesInEngine : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = std::make_unique<QTemporaryDir>();
        samples_ = sampleFiles();
        damaged_ = allDamagedFiles(samples_);
        for (const SampleFile &s : samples_)
            test::writeFile(folder_->path(), sampleName(s), s.bytes);
        for (const DamagedFile &d : damaged_)
            test::writeFile(folder_->path(), d.name, d.bytes);
    }
    static void TearDownTestSuite()
    {
        damaged_.clear();
        samples_.clear();
        folder_.reset();
    }

    static QString pathOf(const QString &name) { return folder_->filePath(name); }
    static QString sampleName(const SampleFile &s) { return s.kind + QLatin1Char('.') + s.extension; }

    // A cell as the runs here make it.
    static ThumbnailRequest request(const QString &name)
    {
        static const SheetSettings layout = sheetLayoutSettings();
        return {pathOf(name), layout.MaxTh, 0, toQRgb(layout.CellCol)};
    }

    static std::unique_ptr<QTemporaryDir> folder_;
    static std::vector<SampleFile> samples_;
    static std::vector<DamagedFile> damaged_;
};

std::unique_ptr<QTemporaryDir> DamagedFilesInEngine::folder_;
std::vector<SampleFile> DamagedFilesInEngine::samples_;
std::vector<DamagedFile> DamagedFilesInEngine::damaged_;

}  // namespace

// The undamaged samples read whole, so what the damage tests see is the
// damage and not a sample the readers never understood.
TEST_F(DamagedFilesInEngine, SamplesReadWhole)
{
    ASSERT_EQ(samples_.size(), 20u);
    for (const SampleFile &s : samples_) {
        SCOPED_TRACE(s.kind.toStdString());
        ASSERT_FALSE(s.bytes.isEmpty());
        const Thumbnail cell = makeThumbnail(request(sampleName(s)));
        EXPECT_EQ(cell.status, imageio::LoadStatus::Ok) << cell.error.toStdString();
        EXPECT_EQ(cell.image.size(), QSize(48, 36));
    }
}

TEST_F(DamagedFilesInEngine, EveryDamagedFileGivesABlankOrPartialCell)
{
    ASSERT_GT(damaged_.size(), 900u);
    std::map<QString, QImage> intact;  // kind -> cell
    for (const SampleFile &s : samples_)
        intact[s.kind] = makeThumbnail(request(sampleName(s))).image;
    DecodeWatch watch(std::chrono::seconds(20));
    QStringList problems;
    std::map<std::string, std::map<std::string, int>> outcomes;  // damage -> status -> files
    for (const DamagedFile &file : damaged_) {
        const ThumbnailRequest r = request(file.name);
        const std::atomic<bool> *cancel = watch.begin(file.name);
        const Thumbnail cell = makeThumbnail(r, {}, cancel);
        const bool hung = watch.end();
        ++outcomes[damageName(file.damage)][hung ? "hung" : statusName(cell.status)];
        const QString problem = hung ? QStringLiteral("still decoding after 20 s") : cellProblem(file, cell, r, intact[file.kind]);
        if (!problem.isEmpty())
            problems << QStringLiteral("%1 (%2, %3): %4").arg(file.name, file.kind, damageName(file.damage), problem);
    }
    for (const auto &[damage, byStatus] : outcomes) {
        std::string line;
        for (const auto &[status, count] : byStatus)
            line += " " + status + " " + std::to_string(count);
        std::printf("[ outcome  ] %-26s%s\n", damage.c_str(), line.c_str());
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.size() << " of " << damaged_.size()
                                    << " damaged files misbehaved:\n"
                                    << problems.join(QLatin1Char('\n')).toStdString();
}

// Every damaged file but the size bombs (the memory test runs those among
// good images through the command line), with a good image every 97 files.
TEST_F(DamagedFilesInEngine, ARunOfDamagedFilesDrawsTheGoodImagesAsAlone)
{
    QTemporaryDir goodFolder, mixedOut, aloneOut;
    const QStringList good = writeGoodImages(goodFolder.path());

    SheetJobSpec mixed;
    mixed.settings = sheetLayoutSettings();
    mixed.sheetName = QStringLiteral("Mixed");
    mixed.sheetFolder = withTrailingSeparator(mixedOut.path());
    mixed.threads = 2;
    mixed.dpi = logicalDpi();
    int goodTurn = 0;
    for (const DamagedFile &file : damaged_) {
        if (file.damage == Damage::SizeBomb)
            continue;
        if (mixed.entries.size() % 97 == 0)
            mixed.entries.push_back({good[goodTurn++ % good.size()], "0"});
        mixed.entries.push_back({pathOf(file.name), "0"});
    }
    mixed.entries.push_back({good.front(), "0"});

    SheetJobSpec alone = mixed;
    alone.sheetFolder = withTrailingSeparator(aloneOut.path());
    alone.entries.clear();
    for (const QString &path : good)
        alone.entries.push_back({path, "0"});

    const SheetJobResult run = runSheetJob(mixed);
    ASSERT_EQ(run.outcome, SheetOutcome::Completed) << run.error.toStdString();
    EXPECT_EQ(run.imagesDrawn, int(mixed.entries.size()));
    EXPECT_EQ(run.pagesWritten, run.pageCount);
    EXPECT_GT(run.blankImages, 0);
    ASSERT_EQ(runSheetJob(alone).outcome, SheetOutcome::Completed);

    const QStringList differ = cellsThatDiffer({mixed.sheetFolder, mixed.settings, mixed.entries},
                                               {alone.sheetFolder, alone.settings, alone.entries}, good);
    EXPECT_TRUE(differ.isEmpty()) << differ.join(QLatin1Char('\n')).toStdString();
}
