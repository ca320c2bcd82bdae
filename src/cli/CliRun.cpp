/*
 * Drives the tool after parsing. cliMain sends usage errors, help and version to their streams and
 * passes every other run to runCli. runCli first reports sanitize's corrections, then either hands
 * the run to runPerFolder or makes one sheet. One sheet goes through these steps in order: expand
 * folder trees (with --recursive), collectInputs, placeSheet, drawSheet. The first step that
 * leaves nothing to draw ends the run with exit status 1. Messages go to err through say(); only
 * help and version text go to out.
 */
#include "CliRun.h"

#include "CliMessages.h"
#include "FolderTree.h"
#include "InputFiles.h"
#include "OneSheet.h"
#include "PerFolderRun.h"
#include "ProgressBar.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace orlin::cli {

namespace {

// The result of either call is ignored, so a viewer that fails to open leaves the exit status as
// it was.
void openInDefaultViewer(const QString &path)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // The command line runs without a native window system connection, so
    // ask the desktop's opener directly.
    QProcess::startDetached(QStringLiteral("xdg-open"), {path});
#else
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
#endif
}

}  // namespace

int runCli(const CliOptions &options, std::FILE *err, const std::atomic<bool> *cancel)
{
    for (const SettingCorrection &c : options.corrections)
        say(err, QStringLiteral("%1 %2 is out of range; using %3").arg(c.field, c.was, c.now));
    // The per-folder run words its own messages and picks its exit status; only the viewer is
    // opened here, with the first page it made.
    if (options.perFolder) {
        const PerFolderOutcome outcome = runPerFolder(options, err, cancel);
        if (options.settings.OpenAfter && !outcome.firstPageMade.isEmpty())
            openInDefaultViewer(outcome.firstPageMade);
        return outcome.exitCode;
    }

    QElapsedTimer clock;
    clock.start();
    QStringList inputs = options.inputs;
    // Without --recursive, folders stay as they were given, and collectInputs takes only the
    // images directly inside them.
    if (options.recursive) {
        const TreeListing listing = expandFolderTrees(options.inputs);
        sayWalkNotes(err, listing.notes);
        inputs = listing.paths;
    }
    const InputScan scan = collectInputs(inputs, options.exifRotate);
    for (const QString &m : scan.missing)
        say(err, QStringLiteral("%1: no such file or folder").arg(native(m)));
    // Skipped files are listed here because no drawing follows that would list them.
    if (scan.entries.empty()) {
        say(err, QStringLiteral("no readable images among the files given"));
        saySkippedFiles(err, scan.skipped);
        return ExitRunFailed;
    }

    // This runs after the scan, so a run with no readable images never creates the output folder.
    // Keep and Fail both end with exit status 1.
    const SheetPlace place = placeSheet(options, options.sheetName);
    if (place.verdict != SheetPlace::Verdict::Draw) {
        say(err, place.message);
        return ExitRunFailed;
    }
    ProgressBar bar(err, !options.quiet);
    const DrawnSheet drawn = drawSheet(options, options.sheetName, place, scan.entries, bar, cancel);
    // Skipped files are reported after drawSheet has cleared the bar, so these lines do not mix
    // with it. When the sheet folder could not be readied, only the failure line is shown.
    if (drawn.pageLoopRan)
        saySkippedFiles(err, scan.skipped);
    if (!drawn.made()) {
        say(err, drawn.failure);
        return ExitRunFailed;
    }

    const SheetJobResult &result = drawn.result;
    const QString &sheetFolder = place.plan.sheetFolder;
    const QString &firstPage = place.plan.firstPage;
    if (!options.quiet) {
        // The skipped count joins unreadable files and missing arguments; 2 unreadable files and 1
        // missing path give "3 skipped".
        say(err, QStringLiteral("%1 pages, %2 images, %3 skipped, %4 s -> %5")
                     .arg(result.pagesWritten)
                     .arg(result.imagesDrawn)
                     .arg(scan.skipped.size() + scan.missing.size())
                     .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 2)
                     .arg(native(sheetFolder)));
    }
    // The viewer opens only when the first page is on disk.
    if (options.settings.OpenAfter && QFileInfo::exists(firstPage))
        openInDefaultViewer(firstPage);
    return ExitSuccess;
}

int cliMain(const QStringList &arguments, std::FILE *out, std::FILE *err, const std::atomic<bool> *cancel)
{
    const ParseOutcome parsed = parseCommandLine(arguments);
    if (!parsed.options) {
        // Every parse failure exits with status 2 and adds a hint to try --help.
        say(err, parsed.error + QStringLiteral(" (try --help)"));
        return ExitUsage;
    }
    if (parsed.options->help) {
        std::fputs(usageText().toLocal8Bit().constData(), out);
        return ExitSuccess;
    }
    if (parsed.options->version) {
        std::fprintf(out, "%s\n", versionText().toLocal8Bit().constData());
        return ExitSuccess;
    }
    return runCli(*parsed.options, err, cancel);
}

}  // namespace orlin::cli
