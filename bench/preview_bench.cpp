// orlin-preview-bench: the enlarged preview window, opened from the real
// main window off screen, for bench/preview-bench.sh. It prints one line of
// key=value figures on standard output (and one line per step when asked).
//
//   orlin-preview-bench step FOLDER N [--pace MS] [--full-size] [--per-step] [--no-pane]
//       Shows FOLDER (N files) in the file list, opens the preview window on
//       its first file as the lists' menu does, then steps with mnuNext to
//       the last one. A step is triggered MS milliseconds (default 500; 0 =
//       as soon as the previous picture shows) after the previous one was.
//       For each step: the time from the trigger to imageShown() (shown), to
//       the end of the picture area's next paint (painted; at full speed
//       only when it comes before the next step) and the trigger call itself.
//   orlin-preview-bench open FOLDER NAME OTHER [--repeat R] [--full-size] [--no-pane]
//       R times (default 5): opens the window on OTHER, waits for it and its
//       neighbours to be read, closes the window; then selects NAME, waits a
//       second (a person choosing the menu item) and times
//       popLargePreViewClick to imageShown() (and to the paint). The other
//       picture in between keeps NAME out of the window's cache, as long as
//       the two are not neighbours in the list.
//   orlin-preview-bench decode FOLDER [--box WxH]
//       Decodes every file of FOLDER (in name order) one after another on
//       this thread with the program's own loader, at the smallest scale
//       that covers the fitted size in WxH (default 1000x648, the view of
//       the 1000 x 700 window), as the preview window asks for it: the
//       window's decoding alone, to set beside djpeg.
//   orlin-preview-bench make-large PHOTO OUT [--tiles T]
//       Writes OUT: PHOTO tiled T x T (default 2), JPEG quality 90, with the
//       program's own decoder and encoder.
//
// --full-size sets TfrmPreview::setAlwaysDecodeFullSize: every picture is
// decoded at its full size, as a plain viewer would. --no-pane turns the
// main window's small preview pane under the file list off (its check box
// ChB1), which otherwise decodes each selected file too: for finding where
// the time goes.
//
// The preview window is 1000 x 700 (its stored bounds, which it takes when
// it opens), beside a main window of its default size. The settings store
// and the home folder are pointed at a temporary folder before the main
// window exists, as in orlin-window-bench.

#include "BenchSupport.h"
#include "generation/FitGeometry.h"
#include "imageio/ImageLoader.h"
#include "imageio/ImageWriter.h"
#include "mainwindow/FileBrowser.h"
#include "mainwindow/OrlinApplication.h"
#include "mainwindow/TfrmMain.h"
#include "mainwindow/UserPrompts.h"
#include "preview/TfrmPreview.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace orlin;
using namespace orlin::bench;

constexpr char kProgram[] = "orlin-preview-bench";

constexpr int kPreviewWidth = 1000;
constexpr int kPreviewHeight = 700;
constexpr int kWaitMs = 60000;

// Notes the end of every paint of one widget (the preview's picture area):
// the picture is on screen once its paint has returned.
class BenchApplication : public OrlinApplication {
public:
    using OrlinApplication::OrlinApplication;

    QObject *watched = nullptr;
    std::function<void()> painted;

    bool notify(QObject *receiver, QEvent *event) override
    {
        const bool paint = receiver == watched && event->type() == QEvent::Paint;
        const bool handled = OrlinApplication::notify(receiver, event);
        if (paint && painted)
            painted();
        return handled;
    }
};

double ms(qint64 ns) { return double(ns) / 1e6; }

// Nearest rank: the smallest value with at least fraction of all at or below it.
double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto rank = std::size_t(std::ceil(fraction * double(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

double mean(const std::vector<double> &values)
{
    double sum = 0;
    for (double v : values)
        sum += v;
    return values.empty() ? 0 : sum / double(values.size());
}

// The main window with the preview window, and the clock of one showing.
class Rig {
public:
    Rig(BenchApplication &app, bool fullSize) : app_(app), preview_(&main_)
    {
        main_.setPrompts(std::make_unique<BenchPrompts>());
        main_.settings().OpenAfter = false;
        main_.setPreviewWindow(&preview_);
        preview_.setAlwaysDecodeFullSize(fullSize);
        QObject::connect(&preview_, &TfrmPreview::imageShown, &main_, [this] {
            if (shownNs_ < 0) {
                shownNs_ = clock_.nsecsElapsed();
                if (quit_)
                    quit_();
            }
        });
        if (auto *view = preview_.findChild<QAbstractScrollArea *>())
            app_.watched = view->viewport();
        app_.painted = [this] {
            if (shownNs_ >= 0 && paintedNs_ < 0) {
                paintedNs_ = clock_.nsecsElapsed();
                if (quit_)
                    quit_();
            }
        };
        clock_.start();
    }
    ~Rig()
    {
        app_.watched = nullptr;
        app_.painted = nullptr;
    }
    Rig(const Rig &) = delete;
    Rig &operator=(const Rig &) = delete;

    TfrmMain &main() { return main_; }
    TfrmPreview &preview() { return preview_; }

    bool showFolder(const QString &folder, int expected)
    {
        main_.show();
        settle(300);
        // Stored bounds the window takes when it opens.
        main_.setPreviewBounds({100, 100, kPreviewWidth, kPreviewHeight});
        main_.fileBrowser().setSourceFolder(folder);
        if (!runUntil([&] { return main_.fileBrowser().count() == expected; }, 10000)) {
            // Not every name is under the default type filter: All Files.
            if (auto *filter = main_.findChild<QComboBox *>(QStringLiteral("CB1")))
                filter->setCurrentIndex(6);
            if (!runUntil([&] { return main_.fileBrowser().count() == expected; }, kWaitMs))
                return false;
        }
        settle(500);  // the file model's gatherer may still be at work
        return true;
    }

    // Turns the small preview pane under the file list off (its check box),
    // so that selecting a file decodes it only for the preview window.
    void turnPaneOff()
    {
        if (auto *box = main_.findChild<QCheckBox *>(QStringLiteral("ChB1")))
            box->setChecked(false);
    }

    int rowOf(const QString &name) const
    {
        for (int row = 0; row < main_.fileBrowser().count(); ++row)
            if (QFileInfo(main_.fileBrowser().pathAt(row)).fileName() == name)
                return row;
        return -1;
    }

    // Starts the clock of one showing; the next imageShown() and the paint
    // after it are timed from here.
    void arm()
    {
        shownNs_ = paintedNs_ = -1;
        startNs_ = clock_.nsecsElapsed();
    }
    // Returns as soon as the signal or the paint has been noted, not at the
    // next poll, so that a step at full speed follows at once.
    bool waitShown() { return waitFor(shownNs_, kWaitMs); }
    bool waitPainted() { return waitFor(paintedNs_, 2000); }
    double shownMs() const { return ms(shownNs_ - startNs_); }
    qint64 shownAtNs() const { return shownNs_; }
    double paintedMs() const { return paintedNs_ < 0 ? -1 : ms(paintedNs_ - startNs_); }
    qint64 now() const { return clock_.nsecsElapsed(); }

    // Opens the preview window on the file at row, as the lists' menu does.
    // menuMs is the time a person takes from selecting the file to choosing
    // the menu item; the small preview pane decodes the file meanwhile.
    void open(int row, int menuMs = 0)
    {
        main_.fileBrowser().selectOnly(row);
        main_.attachPopUp(1);
        if (menuMs > 0)
            settle(menuMs);
        arm();
        main_.popLargePreViewClick();
    }

    // The eighth of the full size the view's fitted picture needs (what the
    // window is meant to decode at), from the view's size, for the report.
    QString scaleFor(QSize full) const
    {
        const auto *view = preview_.findChild<QAbstractScrollArea *>();
        const QSize client = view ? view->viewport()->size() : QSize();
        const QSize fit = fitIntoBox(full, client.width(), client.height());
        for (int n = 1; n <= 8; ++n)
            if ((full.width() * n + 7) / 8 >= fit.width() && (full.height() * n + 7) / 8 >= fit.height())
                return QStringLiteral("%1/8").arg(n);
        return QStringLiteral("8/8");
    }

    QString geometryText() const
    {
        const auto *view = preview_.findChild<QAbstractScrollArea *>();
        const QSize client = view ? view->viewport()->size() : QSize();
        return QStringLiteral("window=%1x%2 view=%3x%4")
            .arg(preview_.width())
            .arg(preview_.height())
            .arg(client.width())
            .arg(client.height());
    }

private:
    bool waitFor(const qint64 &noted, int timeoutMs)
    {
        if (noted >= 0)
            return true;
        QEventLoop loop;
        quit_ = [&] { loop.quit(); };
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        quit_ = nullptr;
        return noted >= 0;
    }

    BenchApplication &app_;
    TfrmMain main_;
    TfrmPreview preview_;
    QElapsedTimer clock_;
    qint64 startNs_ = 0, shownNs_ = -1, paintedNs_ = -1;
    std::function<void()> quit_;
};

int stepMode(BenchApplication &app, const QStringList &args)
{
    if (args.size() < 2)
        return fail(kProgram, QStringLiteral("step needs FOLDER N"));
    const QString folder = QDir::cleanPath(QDir::current().absoluteFilePath(args[0]));
    const int expected = args[1].toInt();
    int paceMs = 500;
    bool fullSize = false, perStep = false, noPane = false;
    for (int i = 2; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--no-pane"))
            noPane = true;
        else if (args[i] == QLatin1String("--pace") && i + 1 < args.size())
            paceMs = std::max(0, args[++i].toInt());
        else if (args[i] == QLatin1String("--full-size"))
            fullSize = true;
        else if (args[i] == QLatin1String("--per-step"))
            perStep = true;
        else
            return fail(kProgram, QStringLiteral("unknown argument ") + args[i]);
    }
    if (expected < 2)
        return fail(kProgram, QStringLiteral("step needs at least 2 files"));

    Rig rig(app, fullSize);
    if (!rig.showFolder(folder, expected))
        return fail(kProgram, 
            QStringLiteral("the file list shows %1 files, not %2").arg(rig.main().fileBrowser().count()).arg(expected));
    if (noPane)
        rig.turnPaneOff();
    QAction *next = rig.preview().findChild<QAction *>(QStringLiteral("mnuNext"));
    if (!next)
        return fail(kProgram, QStringLiteral("no mnuNext"));

    const qint64 begin = rig.now();
    rig.open(0);
    if (!rig.waitShown())
        return fail(kProgram, QStringLiteral("the first picture did not show"));
    const double openMs = rig.shownMs();
    rig.waitPainted();
    const double openPaintedMs = rig.paintedMs();
    const QString scale = rig.scaleFor(rig.preview().zoomControl().imageSize());

    std::vector<double> shown, painted, triggerCall;
    qint64 lastTrigger = rig.now();
    for (int step = 1; step < expected; ++step) {
        // A person's pace: the next press comes paceMs after the previous one.
        if (paceMs > 0) {
            const qint64 due = lastTrigger + qint64(paceMs) * 1'000'000;
            runUntil([&] { return rig.now() >= due; }, paceMs + 1000);
        }
        lastTrigger = rig.now();
        rig.arm();
        next->trigger();
        triggerCall.push_back(ms(rig.now() - lastTrigger));
        if (!rig.waitShown())
            return fail(kProgram, QStringLiteral("step %1 did not show").arg(step));
        shown.push_back(rig.shownMs());
        // At full speed the next step follows the picture at once; the paint
        // is noted when it comes before that.
        if (paceMs > 0)
            rig.waitPainted();
        painted.push_back(rig.paintedMs());
        if (perStep)
            say(QStringLiteral("step=%1 trigger_ms=%2 shown_ms=%3 painted_ms=%4")
                    .arg(step)
                    .arg(triggerCall.back(), 0, 'f', 2)
                    .arg(shown.back(), 0, 'f', 2)
                    .arg(painted.back(), 0, 'f', 2));
    }
    // From the click that opened the window to the last picture shown.
    const double totalMs = ms(rig.shownAtNs() - begin);
    if (rig.preview().ShownIndex() != expected - 1)
        return fail(kProgram, QStringLiteral("ended on row %1, not %2").arg(rig.preview().ShownIndex()).arg(expected - 1));
    std::vector<double> paintedKnown;
    for (double p : painted)
        if (p >= 0)
            paintedKnown.push_back(p);

    say(QStringLiteral(
            "mode=%1 pace_ms=%2 pictures=%3 steps=%4 open_ms=%5 open_painted_ms=%6 median_ms=%7 "
            "p95_ms=%8 max_ms=%9 mean_ms=%10 painted_median_ms=%11 painted_p95_ms=%12 "
            "total_ms=%13 per_picture_ms=%14 scale=%15 %16 trigger_median_ms=%17 trigger_max_ms=%18 pane=%19")
            .arg(fullSize ? QStringLiteral("full-size") : QStringLiteral("view"))
            .arg(paceMs)
            .arg(expected)
            .arg(shown.size())
            .arg(openMs, 0, 'f', 1)
            .arg(openPaintedMs, 0, 'f', 1)
            .arg(percentile(shown, 0.5), 0, 'f', 2)
            .arg(percentile(shown, 0.95), 0, 'f', 2)
            .arg(percentile(shown, 1.0), 0, 'f', 2)
            .arg(mean(shown), 0, 'f', 2)
            .arg(percentile(paintedKnown, 0.5), 0, 'f', 2)
            .arg(percentile(paintedKnown, 0.95), 0, 'f', 2)
            .arg(totalMs, 0, 'f', 1)
            .arg(totalMs / expected, 0, 'f', 2)
            .arg(fullSize ? QStringLiteral("8/8") : scale)
            .arg(rig.geometryText())
            .arg(percentile(triggerCall, 0.5), 0, 'f', 2)
            .arg(percentile(triggerCall, 1.0), 0, 'f', 2)
            .arg(noPane ? QStringLiteral("off") : QStringLiteral("on")));
    return 0;
}

int openMode(BenchApplication &app, const QStringList &args)
{
    if (args.size() < 3)
        return fail(kProgram, QStringLiteral("open needs FOLDER NAME OTHER"));
    const QString folder = QDir::cleanPath(QDir::current().absoluteFilePath(args[0]));
    const QString name = args[1], other = args[2];
    int repeat = 5;
    bool fullSize = false, noPane = false;
    for (int i = 3; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--no-pane"))
            noPane = true;
        else if (args[i] == QLatin1String("--repeat") && i + 1 < args.size())
            repeat = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--full-size"))
            fullSize = true;
        else
            return fail(kProgram, QStringLiteral("unknown argument ") + args[i]);
    }
    const int files = int(QDir(folder).entryList(QDir::Files).size());

    Rig rig(app, fullSize);
    if (!rig.showFolder(folder, files))
        return fail(kProgram, 
            QStringLiteral("the file list shows %1 files, not %2").arg(rig.main().fileBrowser().count()).arg(files));
    if (noPane)
        rig.turnPaneOff();
    const int row = rig.rowOf(name), otherRow = rig.rowOf(other);
    if (row < 0 || otherRow < 0 || std::abs(row - otherRow) < 2)
        return fail(kProgram, QStringLiteral("%1 and %2 must both be listed and not be neighbours").arg(name, other));

    std::vector<double> shown, painted;
    for (int r = 0; r < repeat; ++r) {
        rig.open(otherRow, 1000);
        if (!rig.waitShown())
            return fail(kProgram, QStringLiteral("%1 did not show").arg(other));
        settle(1500);  // its neighbours are read ahead meanwhile
        rig.preview().close();
        settle(300);

        rig.open(row, 1000);
        if (!rig.waitShown())
            return fail(kProgram, QStringLiteral("%1 did not show").arg(name));
        rig.waitPainted();
        shown.push_back(rig.shownMs());
        painted.push_back(rig.paintedMs());
        settle(1000);
        rig.preview().close();
        settle(300);
    }
    QStringList each;
    for (double s : shown)
        each << QString::number(s, 'f', 1);
    const QSize full = rig.preview().zoomControl().imageSize();
    say(QStringLiteral("mode=%1 file=%2 full=%3x%4 opens=%5 median_ms=%6 min_ms=%7 max_ms=%8 "
                       "painted_median_ms=%9 each_ms=%10 scale=%11 %12")
            .arg(fullSize ? QStringLiteral("full-size") : QStringLiteral("view"), name)
            .arg(full.width())
            .arg(full.height())
            .arg(repeat)
            .arg(percentile(shown, 0.5), 0, 'f', 1)
            .arg(percentile(shown, 0.0), 0, 'f', 1)
            .arg(percentile(shown, 1.0), 0, 'f', 1)
            .arg(percentile(painted, 0.5), 0, 'f', 1)
            .arg(each.join(QLatin1Char(',')))
            .arg(fullSize ? QStringLiteral("8/8") : rig.scaleFor(full))
            .arg(rig.geometryText()));
    return 0;
}

int decodeMode(const QStringList &args)
{
    if (args.isEmpty())
        return fail(kProgram, QStringLiteral("decode needs FOLDER"));
    QSize box(1000, 648);
    if (args.size() >= 3 && args[1] == QLatin1String("--box")) {
        const QStringList sides = args[2].split(QLatin1Char('x'));
        if (sides.size() == 2)
            box = QSize(sides[0].toInt(), sides[1].toInt()).expandedTo(QSize(1, 1));
    }
    const QDir folder(args[0]);
    const QStringList names = folder.entryList(QDir::Files, QDir::Name);
    imageio::LoadOptions options;
    options.leastSize = [box](QSize full) { return fitIntoBox(full, box.width(), box.height()); };
    QElapsedTimer clock;
    clock.start();
    int decoded = 0;
    qint64 pixels = 0;
    for (const QString &name : names) {
        const imageio::LoadResult result = imageio::loadImage(folder.filePath(name), options);
        if (result.hasImage()) {
            ++decoded;
            pixels += qint64(result.image.width()) * result.image.height();
        }
    }
    const double totalMs = ms(clock.nsecsElapsed());
    say(QStringLiteral("decode files=%1 decoded=%2 total_ms=%3 per_file_ms=%4 mean_pixels=%5 box=%6x%7")
            .arg(names.size())
            .arg(decoded)
            .arg(totalMs, 0, 'f', 1)
            .arg(names.isEmpty() ? 0.0 : totalMs / double(names.size()), 0, 'f', 2)
            .arg(decoded ? pixels / decoded : 0)
            .arg(box.width())
            .arg(box.height()));
    return 0;
}

int makeLargeMode(const QStringList &args)
{
    if (args.size() < 2)
        return fail(kProgram, QStringLiteral("make-large needs PHOTO OUT"));
    int tiles = 2;
    if (args.size() >= 4 && args[2] == QLatin1String("--tiles"))
        tiles = std::clamp(args[3].toInt(), 1, 4);
    const imageio::LoadResult photo = imageio::loadImage(args[0]);
    if (!photo.hasImage())
        return fail(kProgram, QStringLiteral("cannot read %1: %2").arg(args[0], photo.error));
    const QSize one = photo.image.size();
    QImage large(one.width() * tiles, one.height() * tiles, QImage::Format_RGB32);
    if (large.isNull())
        return fail(kProgram, QStringLiteral("no memory for the large picture"));
    {
        QPainter painter(&large);
        for (int y = 0; y < tiles; ++y)
            for (int x = 0; x < tiles; ++x)
                painter.drawImage(x * one.width(), y * one.height(), photo.image);
    }
    const QByteArray bytes = imageio::encodeJpeg(large, 90);
    QString error;
    if (bytes.isEmpty() || !imageio::writeFileAtomically(args[1], bytes, &error))
        return fail(kProgram, QStringLiteral("cannot write %1: %2").arg(args[1], error));
    say(QStringLiteral("wrote %1 %2x%3 %4 bytes")
            .arg(args[1])
            .arg(large.width())
            .arg(large.height())
            .arg(bytes.size()));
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
    if (mode == QLatin1String("step"))
        return stepMode(app, args);
    if (mode == QLatin1String("open"))
        return openMode(app, args);
    if (mode == QLatin1String("decode"))
        return decodeMode(args);
    if (mode == QLatin1String("make-large"))
        return makeLargeMode(args);
    return fail(kProgram, 
        QStringLiteral("usage: orlin-preview-bench step FOLDER N [--pace MS] [--full-size] [--per-step] [--no-pane] | "
                       "open FOLDER NAME OTHER [--repeat R] [--full-size] [--no-pane] | "
                       "decode FOLDER [--box WxH] | make-large PHOTO OUT [--tiles T]"));
}
