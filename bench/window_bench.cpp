// orlin-window-bench: the real main window, driven off screen, for
// bench/window-bench.sh. It answers the window's questions itself and
// prints one line of key=value figures on standard output.
//
//   orlin-window-bench run -o FOLDER -n NAME [--profile] PHOTOS...
//       Puts PHOTOS on the selection list upright as stored (rotation 0, as
//       orlin-sheet --no-exif-rotate does), clicks Start with the default
//       settings and reports how long btnStartClick held (start_s). With
//       --profile it also reports where the interface thread spent the run:
//       event dispatch by event type and the progress bars' updates.
//   orlin-window-bench add-all FOLDER N [--tick MS]
//       Shows FOLDER in the file list, waits for its N files, clicks Add all
//       and reports the longest time the event loop did not turn from the
//       click until the selection list holds the N entries (longest_gap_ms),
//       the click call itself (click_ms) and the whole fill (fill_ms). A
//       timer of MS milliseconds (default 1) notes every turn.
//
// The settings store and the home folder are pointed at a temporary folder
// before the window exists: the window reads its store when it is made and
// creates its default output folder under the home folder, and neither may
// touch the user's own.

#include "BenchSupport.h"
#include "mainwindow/FileBrowser.h"
#include "mainwindow/OrlinApplication.h"
#include "mainwindow/RunController.h"
#include "mainwindow/SelectionPanel.h"
#include "mainwindow/TfrmMain.h"
#include "mainwindow/UserPrompts.h"

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QMetaEnum>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

using namespace orlin;
using namespace orlin::bench;

constexpr char kProgram[] = "orlin-window-bench";

// The program's own application object, with the time spent dispatching
// each type of event added up while profiling is on. Only the outermost
// dispatch counts: a paint inside a paint is already in its parent's time.
class BenchApplication : public OrlinApplication {
public:
    using OrlinApplication::OrlinApplication;

    struct Share {
        qint64 ns = 0;
        int count = 0;
    };
    bool profiling = false;
    std::map<int, Share> byType;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!profiling || depth_ > 0)
            return OrlinApplication::notify(receiver, event);
        const int type = event->type();  // the event may be gone afterwards
        ++depth_;
        QElapsedTimer clock;
        clock.start();
        const bool handled = OrlinApplication::notify(receiver, event);
        Share &share = byType[type];
        share.ns += clock.nsecsElapsed();
        ++share.count;
        --depth_;
        return handled;
    }

private:
    int depth_ = 0;
};

QString eventName(int type)
{
    const QMetaEnum meta = QMetaEnum::fromType<QEvent::Type>();
    const char *name = meta.valueToKey(type);
    return name ? QString::fromLatin1(name) : QString::number(type);
}

double ms(qint64 ns) { return double(ns) / 1e6; }

int runMode(BenchApplication &app, const QStringList &args)
{
    QString output, name;
    bool profile = false;
    std::vector<SelectionEntry> entries;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if ((a == QLatin1String("-o") || a == QLatin1String("-n")) && i + 1 < args.size())
            (a == QLatin1String("-o") ? output : name) = args[++i];
        else if (a == QLatin1String("--profile"))
            profile = true;
        else
            entries.push_back({QDir::cleanPath(QDir::current().absoluteFilePath(a)), QStringLiteral("0")});
    }
    if (output.isEmpty() || name.isEmpty() || entries.empty())
        return fail(kProgram, QStringLiteral("run needs -o FOLDER -n NAME and photos"));

    TfrmMain window;
    auto prompts = std::make_unique<BenchPrompts>();
    BenchPrompts *answered = prompts.get();
    window.setPrompts(std::move(prompts));
    window.settings() = SheetSettings();
    window.settings().OpenAfter = false;
    window.runController().setOutputFolder(output);
    window.runController().setSheetName(name);
    window.setSelection(entries);
    window.show();
    // The first showing and painting happen before the click, as they would
    // for a person; a few passes suffice and a fixed wait would only add to
    // the process's wall time.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();

    // How often the progress bars moved: each move is a chance for the run
    // to let pending events run.
    int overallMoves = 0, imageMoves = 0;
    if (auto *bar = window.findChild<QProgressBar *>(QStringLiteral("RzB3")))
        QObject::connect(bar, &QProgressBar::valueChanged, &window, [&] { ++overallMoves; });
    if (auto *bar = window.findChild<QProgressBar *>(QStringLiteral("RzB4")))
        QObject::connect(bar, &QProgressBar::valueChanged, &window, [&] { ++imageMoves; });

    // Every pass of the event loop, including each processEvents() call of
    // the run, wakes the dispatcher once.
    int loopPasses = 0;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, &window,
                     [&] { loopPasses += app.profiling; });

    app.profiling = profile;
    QElapsedTimer clock;
    clock.start();
    window.btnStartClick();
    const qint64 runNs = clock.nsecsElapsed();
    app.profiling = false;

    if (!answered->errors.isEmpty())
        return fail(kProgram, QStringLiteral("the run failed: ") + answered->errors.join(QLatin1String("; ")));
    if (answered->informations.size() != 1)
        return fail(kProgram, QStringLiteral("the run did not report completion"));
    const int pages = int(QDir(window.sheetFolder()).entryList({QStringLiteral("index*")}, QDir::Files).size());
    say(QStringLiteral("start_s=%1 images=%2 pages=%3 overall_moves=%4 image_moves=%5")
            .arg(double(runNs) / 1e9, 0, 'f', 3)
            .arg(entries.size())
            .arg(pages)
            .arg(overallMoves)
            .arg(imageMoves));
    if (profile) {
        qint64 dispatched = 0;
        int events = 0;
        std::vector<std::pair<int, BenchApplication::Share>> rows(app.byType.begin(), app.byType.end());
        std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.second.ns > b.second.ns; });
        for (const auto &[type, share] : rows) {
            dispatched += share.ns;
            events += share.count;
        }
        say(QStringLiteral("profile run_ms=%1 dispatch_ms=%2 dispatch_share=%3% events=%4 loop_passes=%5")
                .arg(ms(runNs), 0, 'f', 1)
                .arg(ms(dispatched), 0, 'f', 1)
                .arg(100.0 * double(dispatched) / double(runNs), 0, 'f', 2)
                .arg(events)
                .arg(loopPasses));
        for (std::size_t i = 0; i < rows.size() && i < 8; ++i)
            say(QStringLiteral("profile event=%1 count=%2 ms=%3")
                    .arg(eventName(rows[i].first))
                    .arg(rows[i].second.count)
                    .arg(ms(rows[i].second.ns), 0, 'f', 2));
    }
    return 0;
}

int addAllMode(const QStringList &args)
{
    if (args.size() < 2)
        return fail(kProgram, QStringLiteral("add-all needs FOLDER N"));
    const QString folder = QDir::cleanPath(QDir::current().absoluteFilePath(args[0]));
    const int expected = args[1].toInt();
    int tickMs = 1;
    if (args.size() >= 4 && args[2] == QLatin1String("--tick"))
        tickMs = std::max(0, args[3].toInt());
    if (expected <= 0)
        return fail(kProgram, QStringLiteral("add-all needs a count above 0"));

    TfrmMain window;
    window.setPrompts(std::make_unique<BenchPrompts>());
    window.settings().OpenAfter = false;
    window.show();
    settle(300);

    window.fileBrowser().setSourceFolder(folder);
    if (!runUntil([&] { return window.fileBrowser().count() == expected; }, 60000, 5))
        return fail(kProgram, QStringLiteral("the file list shows %1 files of %2, not %3")
                        .arg(window.fileBrowser().count())
                        .arg(folder)
                        .arg(expected));
    // The file model's own gatherer thread may still be at work on the
    // listing; it is not part of adding.
    settle(500);

    // Every turn of the event loop fires the timer; the time since the
    // previous firing is how long the interface thread was held. The first
    // gap starts before the click, so the click call counts as well.
    QElapsedTimer clock;
    qint64 last = 0, longest = 0, clickNs = 0, fillNs = -1;
    int ticks = 0, over16 = 0, over50 = 0;
    const auto filled = [&] {
        return !window.selectionPanel().isAdding() && int(window.selection().size()) == expected;
    };
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(tickMs);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.nsecsElapsed();
        const qint64 gap = now - last;
        last = now;
        ++ticks;
        longest = std::max(longest, gap);
        over16 += gap > 16'000'000;
        over50 += gap > 50'000'000;
        if (filled()) {
            fillNs = now;
            loop.quit();
        } else if (now > 120'000'000'000) {
            loop.quit();
        }
    });
    tick.start();
    clock.start();
    window.btnAddAllClick();
    clickNs = clock.nsecsElapsed();
    loop.exec();
    tick.stop();

    if (fillNs < 0)
        return fail(kProgram, 
            QStringLiteral("the selection list holds %1 entries, not %2").arg(window.selection().size()).arg(expected));
    say(QStringLiteral("files=%1 click_ms=%2 longest_gap_ms=%3 fill_ms=%4 ticks=%5 gaps_over_16ms=%6 "
                       "gaps_over_50ms=%7 tick_ms=%8")
            .arg(expected)
            .arg(ms(clickNs), 0, 'f', 2)
            .arg(ms(longest), 0, 'f', 2)
            .arg(ms(fillNs), 0, 'f', 1)
            .arg(ticks)
            .arg(over16)
            .arg(over50)
            .arg(tickMs));
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (!home.isValid())
        return fail(kProgram, QStringLiteral("cannot make a temporary folder"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("HOME", QFile::encodeName(home.path()));

    BenchApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const QString mode = args.isEmpty() ? QString() : args.takeFirst();
    if (mode == QLatin1String("run"))
        return runMode(app, args);
    if (mode == QLatin1String("add-all"))
        return addAllMode(args);
    return fail(kProgram, QStringLiteral("usage: orlin-window-bench run -o FOLDER -n NAME [--profile] PHOTOS... | "
                               "add-all FOLDER N [--tick MS]"));
}
