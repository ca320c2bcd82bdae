// The run controller on its own, on a plain widget with the sheet's fields,
// Start and the two progress bars: a run's states from Start to the end,
// stopping it by Esc or by closing the window, and what it locks meanwhile.

#include "TestImages.h"
#include "imageio/ImageWriter.h"
#include "localization/UiTexts.h"
#include "mainwindow/RunController.h"
#include "mainwindow/UserPrompts.h"

#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace orlin;
using orlin::test::gradientImage;
using orlin::test::writeFile;
using State = RunState::State;

namespace {

// Answers every question with Yes and records what was shown.
struct ScriptedPrompts : UserPrompts {
    QStringList asked, errors, informations, opened;
    bool askYesNo(QWidget *, const QString &text) override
    {
        asked << text;
        // Answering Yes lets any question the controller asks, such as the one in the second PDF
        // run, go on without a dialog stopping the test.
        return true;
    }
    void showError(QWidget *, const QString &text) override { errors << text; }
    void showInformation(QWidget *, const QString &text) override { informations << text; }
    // The tests set the output folder directly, so an empty answer is enough here.
    QString chooseFolder(QWidget *, const QString &, const QString &) override { return {}; }
    void openDocument(const QString &path) override { opened << path; }
};

class RunControllerAlone : public ::testing::Test {
protected:
    // The bars start hidden because inputsFree counts a hidden bar as free, and the first test
    // asserts that everything is free before Start.
    RunControllerAlone()
    {
        // Hidden until a run, as the window builds them.
        overall->hide();
        current->hide();
        // The Widgets fields go in this order: name field, folder field, folder button, Start,
        // overall bar, current bar.
        controller = std::make_unique<RunController>(
            RunController::Widgets{name, folder, chooseFolder, start, overall, current}, texts, &host);
        controller->setPrompts(&prompts);
        controller->setSheetName(QStringLiteral("Sheet"));
        controller->setOutputFolder(output.path());
        // With 4 images a page, 5 photos make 2 pages (4 + 1) and 12 photos make 3 pages.
        settings.ColumnsNr = 2;  // 4 images a page
        settings.RowsNr = 2;
        settings.MaxTh = 60;
        // Every state change is recorded, so a test compares the whole sequence; tests that start
        // several runs must clear it in between.
        QObject::connect(&controller->state(), &RunState::changed, [this](State state) { states.push_back(state); });
    }

    // Writes count copies of one 120 x 80 gradient JPEG into source as p0.jpg, p1.jpg and so on,
    // each with rotation "0".
    std::vector<SelectionEntry> photos(int count)
    {
        const QByteArray jpeg = imageio::encodeJpeg(gradientImage(120, 80), 85);
        std::vector<SelectionEntry> entries;
        for (int i = 0; i < count; ++i)
            entries.push_back({writeFile(source.path(), QStringLiteral("p%1.jpg").arg(i), jpeg), "0"});
        return entries;
    }

    QStringList pages(const QString &sheet = QStringLiteral("Sheet")) const
    {
        // Sorting by name keeps page order, so a run of 5 photos is expected as index1.jpg then
        // index2.jpg.
        return QDir(output.filePath(sheet)).entryList({QStringLiteral("index*")}, QDir::Files, QDir::Name);
    }

    // What a run locks: the fields and Start usable, the bars hidden.
    std::vector<bool> inputsFree() const
    {
        // During a run all six are expected false: the four inputs disabled and both bars shown.
        return {name->isEnabled(),  folder->isEnabled(), chooseFolder->isEnabled(),
                start->isEnabled(), overall->isHidden(), current->isHidden()};
    }
    const std::vector<bool> allFree = std::vector<bool>(6, true);
    const std::vector<bool> allLocked = std::vector<bool>(6, false);

    QTemporaryDir source, output;
    QWidget host;
    // The widgets are children of host, which deletes them, so the raw pointers need no delete.
    QLineEdit *name = new QLineEdit(&host);
    QLineEdit *folder = new QLineEdit(&host);
    QToolButton *chooseFolder = new QToolButton(&host);
    QPushButton *start = new QPushButton(&host);
    QProgressBar *overall = new QProgressBar(&host);
    QProgressBar *current = new QProgressBar(&host);
    UiTexts texts;
    ScriptedPrompts prompts;
    SheetSettings settings;
    // Declared after host, texts and prompts, so it is destroyed before the widgets and prompts it
    // was given.
    std::unique_ptr<RunController> controller;
    std::vector<State> states;
};

}  // namespace

TEST_F(RunControllerAlone, RunGoesFromIdleToRunningAndBackLockingItsInputsMeanwhile)
{
    const std::vector<SelectionEntry> entries = photos(5);
    QSignalSpy finished(controller.get(), &RunController::finished);
    QSignalSpy status(controller.get(), &RunController::statusText);
    std::vector<std::vector<bool>> duringRun;
    // imageStarted fires once per image, so 5 photos give 5 snapshots; the second Start at index 1
    // must leave the states at one Running and one Idle.
    QObject::connect(controller.get(), &RunController::imageStarted, [&](int index) {
        duringRun.push_back(inputsFree());
        if (index == 1)
            controller->btnStartClick(settings, entries);  // Start again: nothing happens
    });
    ASSERT_EQ(inputsFree(), allFree);

    // The run finishes inside this call, since states, pages and signals are checked right after
    // it returns.
    controller->btnStartClick(settings, entries);
    EXPECT_EQ(states, (std::vector<State>{State::Running, State::Idle}));
    EXPECT_EQ(duringRun, std::vector<std::vector<bool>>(5, allLocked));
    EXPECT_EQ(inputsFree(), allFree);
    EXPECT_EQ(pages(), (QStringList{"index1.jpg", "index2.jpg"}));
    ASSERT_EQ(finished.count(), 1);
    // False means the window is not to be closed; only closeAfterRun makes it true.
    EXPECT_FALSE(finished[0][0].toBool());
    // A run that ends normally shows one message and opens its first page.
    EXPECT_EQ(prompts.informations.size(), 1);
    EXPECT_EQ(prompts.opened, QStringList{controller->sheetFolder() + "index1.jpg"});
    // The Esc hint is shown when the run starts and cleared when it ends.
    ASSERT_EQ(status.count(), 2);
    EXPECT_EQ(status[0][0].toString(), texts.text("msgESC"));
    EXPECT_TRUE(status[1][0].toString().isEmpty());
}

TEST_F(RunControllerAlone, PdfSheetIsOneDocumentThatIsAskedAboutAndOpened)
{
    // In PDF form all 5 images go into the single document index.pdf instead of numbered pages.
    settings.OutputFormat = OutputPdf;
    const std::vector<SelectionEntry> entries = photos(5);
    controller->btnStartClick(settings, entries);
    EXPECT_EQ(pages(), QStringList{"index.pdf"});
    // The first run writes a new sheet folder, so nothing is asked.
    EXPECT_TRUE(prompts.asked.isEmpty());
    EXPECT_EQ(prompts.opened, QStringList{controller->sheetFolder() + "index.pdf"});

    // The document stands for the sheet when the name is used again.
    controller->btnStartClick(settings, entries);
    // The second run with the same name asks once; ScriptedPrompts says Yes, and the run must then
    // end without any error.
    EXPECT_EQ(prompts.asked.size(), 1);
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(RunControllerAlone, StoppingDuringTheRunUnwindsToIdleAndKeepsThePagesWritten)
{
    // Each case has its own sheet name (and so its own folder), the stop to apply, the states
    // expected and the finished argument expected.
    struct Case {
        const char *sheet;
        std::function<void(RunController &)> stop;
        std::vector<State> states;
        bool closeWindow;
    };
    const Case cases[] = {
        {"Cancelled", [](RunController &c) { EXPECT_TRUE(c.cancel()); },
         {State::Running, State::Cancelling, State::Idle}, false},
        {"Cancelled twice",
         [](RunController &c) {
             EXPECT_TRUE(c.cancel());
             EXPECT_TRUE(c.cancel());
         },
         {State::Running, State::Cancelling, State::Idle}, false},
        {"Closed", [](RunController &c) { c.closeAfterRun(); }, {State::Running, State::ClosingAfterRun, State::Idle},
         true},
        {"Cancelled then closed",
         [](RunController &c) {
             EXPECT_TRUE(c.cancel());
             c.closeAfterRun();
             EXPECT_TRUE(c.cancel());  // still stopping: the close is not undone
         },
         {State::Running, State::Cancelling, State::ClosingAfterRun, State::Idle}, true},
    };
    // Images 0 to 3 make page 1 and 4 to 7 page 2, so stopping at image 9 (on page 3) leaves only
    // index1 and index2 written.
    const std::vector<SelectionEntry> entries = photos(12);  // 3 pages
    for (const Case &each : cases) {
        SCOPED_TRACE(each.sheet);
        states.clear();
        // Reset so each case checks only the messages of its own run.
        prompts = ScriptedPrompts();
        controller->setSheetName(QLatin1String(each.sheet));
        QSignalSpy finished(controller.get(), &RunController::finished);
        std::vector<int> started;
        std::vector<bool> lockedAfterStop;
        // The connection is kept so it can be dropped after the run; otherwise the next case would
        // also call this lambda with references to locals that are gone.
        const QMetaObject::Connection onImage =
            QObject::connect(controller.get(), &RunController::imageStarted, [&](int index) {
                started.push_back(index);
                if (index == 9) {  // on page 3
                    // The stop is called from inside the run, and the inputs must stay locked
                    // until the run has unwound to Idle.
                    each.stop(*controller);
                    lockedAfterStop = inputsFree();
                }
            });

        controller->btnStartClick(settings, entries);
        QObject::disconnect(onImage);
        EXPECT_EQ(states, each.states);
        // Image 9 must be the last one started: the stop takes effect before image 10.
        EXPECT_EQ(started.back(), 9);
        EXPECT_EQ(lockedAfterStop, allLocked);
        EXPECT_EQ(inputsFree(), allFree);
        EXPECT_EQ(pages(QLatin1String(each.sheet)), (QStringList{"index1.jpg", "index2.jpg"}));
        ASSERT_EQ(finished.count(), 1);
        // Only the cases that call closeAfterRun ask for the window to close.
        EXPECT_EQ(finished[0][0].toBool(), each.closeWindow);
        // A stopped run shows no message, no error and opens nothing.
        EXPECT_TRUE(prompts.informations.isEmpty() && prompts.errors.isEmpty() && prompts.opened.isEmpty());
    }
}

TEST_F(RunControllerAlone, IdleControllerHasNothingToStopAndNoEmptyRunToStart)
{
    QSignalSpy finished(controller.get(), &RunController::finished);
    // With no run, cancel returns false and closeAfterRun changes nothing: no state change and no
    // finished signal.
    EXPECT_FALSE(controller->cancel());
    controller->closeAfterRun();
    // An empty list does not start a run, so no sheet folder is created.
    controller->btnStartClick(settings, {});
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(controller->state().state(), State::Idle);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(prompts.asked.isEmpty() && prompts.informations.isEmpty());
    EXPECT_EQ(inputsFree(), allFree);
    EXPECT_FALSE(QFileInfo::exists(output.filePath("Sheet")));
}
