#include "CliRun.h"

#include "InputFiles.h"
#include "ProgressBar.h"
#include "generation/SheetJob.h"
#include "generation/SheetRunPlan.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace orlin::cli {

namespace {

void say(std::FILE *stream, const QString &line)
{
    std::fprintf(stream, "orlin-sheet: %s\n", line.toLocal8Bit().constData());
    std::fflush(stream);
}

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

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

    QElapsedTimer clock;
    clock.start();
    const InputScan scan = collectInputs(options.inputs, options.exifRotate);
    for (const QString &m : scan.missing)
        say(err, QStringLiteral("%1: no such file or folder").arg(native(m)));
    if (scan.entries.empty()) {
        say(err, QStringLiteral("no readable images among the files given"));
        for (const QString &s : scan.skipped)
            say(err, QStringLiteral("skipped %1: not a readable image").arg(native(s)));
        return ExitRunFailed;
    }

    // The output folder is created when missing; the sheet folder is one
    // level under it. The texts are taken literally: a backslash is a
    // file-name character here, not the desktop's separator.
    SheetRunRequest request;
    request.outputFolder = options.outputFolder;
    request.sheetName = options.sheetName;
    request.createOutput = OutputFolderCreation::WholePath;
    request.backslashIsSeparator = false;
    const SheetRunPlan plan = planSheetRun(request, options.settings);
    if (!plan.ok()) {
        say(err, plan.error);
        return ExitRunFailed;
    }
    const QString &sheetFolder = plan.sheetFolder;
    const QString &firstPage = plan.firstPage;
    if (plan.firstPageExists && !options.overwrite) {
        say(err, QStringLiteral("%1 exists already; give --overwrite to replace the sheet").arg(native(firstPage)));
        return ExitRunFailed;
    }
    const SheetFolderReady ready = readySheetFolder(sheetFolder);
    if (!ready.ok) {
        say(err, ready.error);
        return ExitRunFailed;
    }

    SheetJobSpec job;
    job.settings = options.settings;
    job.sheetName = options.sheetName;
    job.sheetFolder = sheetFolder;
    job.entries = scan.entries;
    job.threads = options.threads;

    ProgressBar bar(err, !options.quiet);
    const int count = int(scan.entries.size());
    int currentPage = 1;
    int pageCount = 0;
    SheetJobCallbacks callbacks;
    if (cancel)
        callbacks.cancelRequested = [cancel] { return cancel->load(); };
    callbacks.imageStarted = [&](int index, int) {
        const int perPage = options.settings.ColumnsNr * options.settings.RowsNr;
        currentPage = index / perPage + 1;
        pageCount = (count + perPage - 1) / perPage;
        bar.update(index, count, currentPage, pageCount);
    };
    callbacks.pageWritten = [&](int page, const QString &) {
        bar.update(std::min(count, page * options.settings.ColumnsNr * options.settings.RowsNr), count, page,
                   pageCount);
    };
    const SheetJobResult result = runSheetJob(job, callbacks);
    bar.clear();

    for (const QString &s : scan.skipped)
        say(err, QStringLiteral("skipped %1: not a readable image").arg(native(s)));
    switch (result.outcome) {
    case SheetOutcome::Completed: break;
    case SheetOutcome::Cancelled:
        say(err, QStringLiteral("cancelled; %1 of %2 pages written").arg(result.pagesWritten).arg(result.pageCount));
        return ExitRunFailed;
    case SheetOutcome::WriteFailed:
        say(err, QStringLiteral("could not write %1: %2").arg(native(result.failedPath), result.error));
        return ExitRunFailed;
    case SheetOutcome::Failed: say(err, result.error); return ExitRunFailed;
    }

    if (!options.quiet) {
        say(err, QStringLiteral("%1 pages, %2 images, %3 skipped, %4 s -> %5")
                     .arg(result.pagesWritten)
                     .arg(result.imagesDrawn)
                     .arg(scan.skipped.size() + scan.missing.size())
                     .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 2)
                     .arg(native(sheetFolder)));
    }
    if (options.settings.OpenAfter && QFileInfo::exists(firstPage))
        openInDefaultViewer(firstPage);
    return ExitSuccess;
}

int cliMain(const QStringList &arguments, std::FILE *out, std::FILE *err, const std::atomic<bool> *cancel)
{
    const ParseOutcome parsed = parseCommandLine(arguments);
    if (!parsed.options) {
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
