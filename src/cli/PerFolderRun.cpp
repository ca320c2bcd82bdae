/*
 * Runs a per-folder job. It plans the sheets, reports missing arguments and walk notes, then makes
 * the sheets one at a time through makeFolderSheet, which places, scans and draws each and returns
 * a SheetReport. The loop stops early on cancel. The reports then give a summary line per sheet,
 * the totals and the exit code, while firstPageMade is filled by the first sheet made and carried
 * out in the outcome.
 */
#include "PerFolderRun.h"

#include "CliMessages.h"
#include "InputFiles.h"
#include "OneSheet.h"
#include "PerFolderPlan.h"
#include "ProgressBar.h"

#include <QElapsedTimer>

#include <vector>

namespace orlin::cli {

namespace {

enum class SheetFate { Made, Kept, Failed, Cancelled };

// What the summary says of one sheet.
struct SheetReport {
    QString name;
    // Failed by default, so each early return in makeFolderSheet that sets no fate counts as a
    // failure.
    SheetFate fate = SheetFate::Failed;
    QString sheetFolder;
    int pages = 0;
    int images = 0;
    qsizetype skipped = 0;
};

QString summaryLine(const SheetReport &report)
{
    switch (report.fate) {
    case SheetFate::Made:
        return QStringLiteral("made %1: %2 pages, %3 images, %4 skipped -> %5")
            .arg(report.name)
            .arg(report.pages)
            .arg(report.images)
            .arg(report.skipped)
            .arg(native(report.sheetFolder));
    case SheetFate::Kept: return QStringLiteral("kept %1: it exists already").arg(report.name);
    case SheetFate::Failed: return QStringLiteral("failed %1").arg(report.name);
    case SheetFate::Cancelled: return QStringLiteral("cancelled %1").arg(report.name);
    }
    // Reached only for a value outside the four fates.
    return {};
}

// Places, reads and draws one sheet, saying as it goes what the user must
// know even with --quiet: a sheet kept, files skipped, a failure and why.
SheetReport makeFolderSheet(const CliOptions &options, const FolderSheet &sheet, ProgressBar &bar, std::FILE *err,
                            const std::atomic<bool> *cancel, QString &firstPageMade)
{
    SheetReport report;
    report.name = sheet.name;
    const SheetPlace place = placeSheet(options, sheet.name);
    // Set before any early return, so a made sheet's summary line can name its folder.
    report.sheetFolder = place.plan.sheetFolder;
    if (place.verdict == SheetPlace::Verdict::Keep) {
        say(err, QStringLiteral("kept %1: %2").arg(sheet.name, place.message));
        report.fate = SheetFate::Kept;
        return report;
    }
    if (place.verdict == SheetPlace::Verdict::Fail) {
        say(err, QStringLiteral("%1: %2").arg(sheet.name, place.message));
        return report;
    }

    // Headers are read here, just for this sheet, after placing has decided it will be drawn.
    const InputScan scan = collectInputs(sheet.images, options.exifRotate);
    report.skipped = scan.skipped.size();
    // Nothing readable counts as a failure; the skipped files are still listed so the user sees
    // why.
    if (scan.entries.empty()) {
        say(err, QStringLiteral("%1: no readable images in %2").arg(sheet.name, native(sheet.folder)));
        saySkippedFiles(err, scan.skipped);
        return report;
    }
    const DrawnSheet drawn = drawSheet(options, sheet.name, place, scan.entries, bar, cancel);
    if (drawn.pageLoopRan)
        saySkippedFiles(err, scan.skipped);
    report.pages = drawn.result.pagesWritten;
    report.images = drawn.result.imagesDrawn;
    if (!drawn.made()) {
        say(err, QStringLiteral("%1: %2").arg(sheet.name, drawn.failure));
        // A cancel during drawing is told apart from a failure so the run loop can stop after this
        // sheet.
        report.fate = drawn.result.outcome == SheetOutcome::Cancelled ? SheetFate::Cancelled : SheetFate::Failed;
        return report;
    }
    report.fate = SheetFate::Made;
    // Only the first sheet made sets it; later sheets leave it as it is.
    if (firstPageMade.isEmpty())
        firstPageMade = place.plan.firstPage;
    return report;
}

}  // namespace

PerFolderOutcome runPerFolder(const CliOptions &options, std::FILE *err, const std::atomic<bool> *cancel)
{
    QElapsedTimer clock;
    clock.start();
    PerFolderOutcome outcome;
    const PerFolderPlan plan = planPerFolderSheets(options.inputs, options.recursive);
    for (const QString &m : plan.missing)
        say(err, QStringLiteral("%1: no such file or folder").arg(native(m)));
    sayWalkNotes(err, plan.notes);
    // With no sheets the outcome keeps its default exit code, ExitRunFailed.
    if (plan.sheets.empty()) {
        say(err, QStringLiteral("no images in the files and folders given"));
        return outcome;
    }

    // The bar is switched off by --quiet; the constructor also leaves it off on a stream that is
    // not a terminal.
    ProgressBar bar(err, !options.quiet);
    const int sheetCount = int(plan.sheets.size());
    std::vector<SheetReport> reports;
    reports.reserve(plan.sheets.size());
    for (const FolderSheet &sheet : plan.sheets) {
        // Ctrl+C while a sheet is kept or its headers are read stops here.
        if (cancel && cancel->load())
            break;
        // Sheets are numbered from 1: the reports so far plus one.
        bar.setSheet(int(reports.size()) + 1, sheetCount);
        reports.push_back(makeFolderSheet(options, sheet, bar, err, cancel, outcome.firstPageMade));
        // A cancelled sheet ends the run; the sheets after it are counted as not begun.
        if (reports.back().fate == SheetFate::Cancelled)
            break;
    }

    int made = 0, kept = 0, failed = 0;
    for (const SheetReport &report : reports) {
        // Each comparison adds 1 or 0; a cancelled sheet counts among the failed.
        made += report.fate == SheetFate::Made;
        kept += report.fate == SheetFate::Kept;
        failed += report.fate == SheetFate::Failed || report.fate == SheetFate::Cancelled;
    }
    // For example, 12 sheets cancelled during the fifth leave 5 reports and 7 not begun.
    const int notBegun = sheetCount - int(reports.size());
    if (!options.quiet) {
        for (const SheetReport &report : reports)
            say(err, summaryLine(report));
        QString totals =
            QStringLiteral("%1 sheets: %2 made, %3 kept, %4 failed").arg(sheetCount).arg(made).arg(kept).arg(failed);
        if (notBegun > 0)
            totals += QStringLiteral(", %1 not begun").arg(notBegun);
        say(err, totals + QStringLiteral(", %1 s -> %2")
                              .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 2)
                              .arg(native(options.outputFolder)));
    }
    // A kept sheet does not fail the run, but any failure, cancel or sheet not begun does.
    outcome.exitCode = failed == 0 && notBegun == 0 ? ExitSuccess : ExitRunFailed;
    return outcome;
}

}  // namespace orlin::cli
