// The selection panel on its own, on a plain widget with just the controls
// it serves: adding through the parallel header reading gives what the
// synchronous rules give, addings apply in call order and survive or give
// way to changes made meanwhile, and a run locks every control.

#include "TestImages.h"
#include "imageio/ImageWriter.h"
#include "localization/UiTexts.h"
#include "mainwindow/RunState.h"
#include "mainwindow/SelectionList.h"
#include "mainwindow/SelectionPanel.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace orlin;
using orlin::test::withOrientation;
using orlin::test::gradientImage;
using orlin::test::writeFile;

namespace {

QStringList pathsOf(const std::vector<SelectionEntry> &entries)
{
    QStringList paths;
    for (const SelectionEntry &e : entries)
        paths << e.path;
    return paths;
}

// What the synchronous rules make of start after each adding in turn, and
// the entry the last adding with something to select selects.
struct Outcome {
    std::vector<SelectionEntry> entries;
    int toSelect = -1;
};

Outcome addedSynchronously(std::vector<SelectionEntry> start, const std::vector<std::pair<QStringList, bool>> &addings)
{
    Outcome outcome;
    SelectionList list(start);
    for (const auto &[candidates, single] : addings) {
        const int toSelect = list.add(candidates, single).toSelect;
        if (toSelect >= 0)
            outcome.toSelect = toSelect;
    }
    outcome.entries = std::move(start);
    return outcome;
}

#ifdef Q_OS_UNIX
// A named pipe among the candidates: reading its header waits until the
// test opens it, so an adding stops there with the earlier rows shown. Once
// open it reads as an empty, unreadable file.
class HeaderGate {
public:
    explicit HeaderGate(const QString &path) : path_(path) { ::mkfifo(QFile::encodeName(path).constData(), 0600); }
    ~HeaderGate()
    {
        // Left shut, a reader would hold a pool thread for good; unlinked,
        // no later reader can find it.
        open();
        QFile::remove(path_);
        if (fd_ >= 0)
            ::close(fd_);
    }
    const QString &path() const { return path_; }
    // Readers waiting now or later go on (read and write: it never blocks).
    void open()
    {
        if (fd_ < 0)
            fd_ = ::open(QFile::encodeName(path_).constData(), O_RDWR);
    }

private:
    QString path_;
    int fd_ = -1;
};
#endif

class SelectionPanelAlone : public ::testing::Test {
protected:
    SelectionPanelAlone()
    {
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        for (QToolButton *&button : r) {
            button = new QToolButton(&host);
            button->setCheckable(true);
            button->setAutoExclusive(true);
        }
        panel = std::make_unique<SelectionPanel>(
            SelectionPanel::Widgets{caption, list, r, rotateLabel, add, addAll, remove, removeAll}, run, texts);
    }

    QString jpeg(const QString &name, int orientation = 0)
    {
        static const QByteArray plain = imageio::encodeJpeg(gradientImage(24, 16), 80);
        return writeFile(dir.path(), name, orientation ? withOrientation(plain, orientation) : plain);
    }
    QString notAnImage(const QString &name) { return writeFile(dir.path(), name, "no image here"); }

    QStringList shownRows() const
    {
        QStringList rows;
        for (int i = 0; i < list->count(); ++i)
            rows << list->item(i)->text();
        return rows;
    }
    QList<int> selectedRows() const
    {
        QList<int> rows;
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->isSelected())
                rows << i;
        }
        return rows;
    }
    // The list, the turns and the list buttons, in that order.
    std::vector<bool> enabledControls() const
    {
        return {list->isEnabled(), r[0]->isEnabled(),   r[1]->isEnabled(),      r[2]->isEnabled(),
                r[3]->isEnabled(), add->isEnabled(),    addAll->isEnabled(),    remove->isEnabled(),
                removeAll->isEnabled()};
    }

    // Candidates of every kind, count of them: readable, unreadable, missing,
    // EXIF-turned, and repeats of earlier ones.
    QStringList mixedCandidates(int count, const QString &prefix)
    {
        QStringList candidates;
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("%1%2").arg(prefix).arg(i, 3, 10, QLatin1Char('0'));
            switch (i % 10) {
            case 6: candidates << notAnImage(name + QStringLiteral(".jpg")); break;
            case 7: candidates << dir.filePath(name + QStringLiteral("-missing.jpg")); break;
            case 8: candidates << candidates[i - 5]; break;
            case 9: candidates << jpeg(name + QStringLiteral(".jpg"), i % 20 == 9 ? 6 : 8); break;
            default: candidates << jpeg(name + QStringLiteral(".jpg")); break;
            }
        }
        return candidates;
    }

    QTemporaryDir dir;
    QWidget host;
    QLabel *caption = new QLabel(&host);
    QListWidget *list = new QListWidget(&host);
    std::array<QToolButton *, 4> r{};
    QLabel *rotateLabel = new QLabel(&host);
    QPushButton *add = new QPushButton(&host);
    QPushButton *addAll = new QPushButton(&host);
    QPushButton *remove = new QPushButton(&host);
    QPushButton *removeAll = new QPushButton(&host);
    RunState run;
    UiTexts texts;
    std::unique_ptr<SelectionPanel> panel;
};

}  // namespace

TEST_F(SelectionPanelAlone, ParallelAddingGivesWhatTheSynchronousRulesGive)
{
    const QStringList many = mixedCandidates(300, QStringLiteral("p"));
    const QString a = jpeg("a.jpg"), b = jpeg("b.jpg"), c = jpeg("c.jpg"), d = jpeg("d.jpg");
    const QString bad = notAnImage("bad.jpg");
    const QString folder = dir.filePath("folder.jpg");
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case {
        const char *name;
        std::vector<SelectionEntry> start;
        QStringList candidates;
        bool single;
        int preselected;  // row selected before the adding; -1 for none
    };
    const Case cases[] = {
        {"300 mixed candidates", {{many[10], "90"}, {"/elsewhere/kept.jpg", "0"}}, many, false, 1},
        {"repeats within the call and of entries", {{a, "180"}}, {b, a, b, c, b, a}, false, -1},
        {"empty paths and a folder", {}, {"", folder, a, "", folder, b}, false, -1},
        {"EXIF rotations", {}, {jpeg("o3.jpg", 3), jpeg("o6.jpg", 6), jpeg("o8.jpg", 8), jpeg("o1.jpg", 1), a}, false, -1},
        {"single new file", {{a, "0"}}, {b}, true, 0},
        {"single file already listed", {{a, "0"}, {b, "90"}, {c, "0"}}, {b}, true, 2},
        {"single unreadable file", {{a, "0"}}, {bad}, true, 0},
        {"single over several: the last found", {{a, "0"}, {b, "0"}}, {c, a, bad, folder}, true, 1},
        {"several keep the selection", {{a, "0"}, {b, "0"}}, {c, d, a}, false, 1},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        panel->setEntries(each.start);
        if (each.preselected >= 0)
            list->setCurrentRow(each.preselected);
        QSignalSpy finished(panel.get(), &SelectionPanel::addFinished);

        panel->addCandidates(each.candidates, each.single);
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() > 0; }));

        const Outcome expected = addedSynchronously(each.start, {{each.candidates, each.single}});
        EXPECT_EQ(panel->entries(), expected.entries);
        EXPECT_EQ(shownRows(), pathsOf(expected.entries));
        const int selected = expected.toSelect >= 0 ? expected.toSelect : each.preselected;
        EXPECT_EQ(selectedRows(), selected >= 0 ? QList<int>{selected} : QList<int>{});
        EXPECT_EQ(panel->LV2Index(), selected);
        EXPECT_FALSE(panel->isAdding());
        EXPECT_EQ(finished.count(), 1);
    }
}

TEST_F(SelectionPanelAlone, AddingsInARowApplyInCallOrder)
{
    const QStringList first = mixedCandidates(120, QStringLiteral("f"));
    QStringList second = mixedCandidates(40, QStringLiteral("s"));
    second << first.mid(50, 30);  // already added by the first
    std::reverse(second.begin(), second.end());
    const QStringList third{first[3]};
    QSignalSpy finished(panel.get(), &SelectionPanel::addFinished);

    panel->addCandidates(first, false);
    panel->addCandidates(second, false);
    panel->addCandidates(third, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 3; }));

    const Outcome expected = addedSynchronously({}, {{first, false}, {second, false}, {third, true}});
    EXPECT_EQ(panel->entries(), expected.entries);
    EXPECT_EQ(shownRows(), pathsOf(expected.entries));
    EXPECT_EQ(selectedRows(), QList<int>{expected.toSelect});
    EXPECT_EQ(expected.toSelect, 3);
}

TEST_F(SelectionPanelAlone, FinishAddingAppliesEveryAddingBeforeItReturns)
{
    const QStringList first = mixedCandidates(200, QStringLiteral("f"));
    const QString one = jpeg("one.jpg");
    QSignalSpy finished(panel.get(), &SelectionPanel::addFinished);
    panel->addCandidates(first, false);
    panel->addCandidates({one}, true);

    panel->finishAdding();
    const Outcome expected = addedSynchronously({}, {{first, false}, {{one}, true}});
    EXPECT_FALSE(panel->isAdding());
    EXPECT_EQ(finished.count(), 2);
    EXPECT_EQ(panel->entries(), expected.entries);
    EXPECT_EQ(shownRows(), pathsOf(expected.entries));
    EXPECT_EQ(selectedRows(), QList<int>{expected.toSelect});

    // Nothing of either adding is left to arrive later.
    QTest::qWait(0);
    EXPECT_EQ(panel->entries(), expected.entries);
    EXPECT_EQ(finished.count(), 2);
}

TEST_F(SelectionPanelAlone, SetEntriesDropsTheAddingInProgress)
{
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "holds the adding with a named pipe";
#else
    HeaderGate gate(dir.filePath("gate.jpg"));
    QStringList dropped = mixedCandidates(20, QStringLiteral("d"));
    dropped << gate.path() << mixedCandidates(20, QStringLiteral("e"));
    const QString kept = jpeg("kept.jpg"), later = jpeg("later.jpg");
    QSignalSpy finished(panel.get(), &SelectionPanel::addFinished);
    panel->addCandidates(dropped, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() > 0; }));

    panel->setEntries({{kept, "90"}});
    EXPECT_FALSE(panel->isAdding());
    gate.open();
    // An adding after it is not held up by the dropped one, and nothing of
    // the dropped one comes in before or after it.
    panel->addCandidates({later}, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() > 0; }));
    EXPECT_EQ(panel->entries(), (std::vector<SelectionEntry>{{kept, "90"}, {later, "0"}}));
    EXPECT_EQ(shownRows(), (QStringList{kept, later}));
    EXPECT_EQ(finished.count(), 1);
#endif
}

TEST_F(SelectionPanelAlone, RemoveAllDuringAnAddingKeepsRowsAndEntriesInStep)
{
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "holds the adding with a named pipe";
#else
    // Distinct readable files before the gate, so each row shown stands for
    // one candidate offered; after it new files, repeats of files removed
    // meanwhile, and an unreadable one.
    QStringList candidates;
    for (int i = 0; i < 100; ++i)
        candidates << jpeg(QStringLiteral("before%1.jpg").arg(i));
    HeaderGate gate(dir.filePath("gate.jpg"));
    candidates << gate.path();
    for (int i = 0; i < 40; ++i)
        candidates << jpeg(QStringLiteral("after%1.jpg").arg(i));
    candidates << candidates[0] << candidates[7] << notAnImage("bad.jpg") << candidates[103];
    QSignalSpy finished(panel.get(), &SelectionPanel::addFinished);
    panel->addCandidates(candidates, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() > 0; }));
    ASSERT_TRUE(panel->isAdding());

    const int offered = list->count();
    panel->btnRemoveAllClick();
    EXPECT_EQ(shownRows(), pathsOf(panel->entries()));
    gate.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() > 0; }));

    const Outcome expected = addedSynchronously({}, {{candidates.mid(offered), false}});
    EXPECT_EQ(panel->entries(), expected.entries);
    EXPECT_EQ(shownRows(), pathsOf(expected.entries));
    EXPECT_EQ(panel->LV2Index(), -1);
    EXPECT_TRUE(selectedRows().isEmpty());
#endif
}

TEST_F(SelectionPanelAlone, RunLocksEveryControlUntilItEndsAndTheRulesComeBack)
{
    panel->setEntries({{jpeg("a.jpg"), "0"}, {jpeg("b.jpg"), "90"}, {jpeg("c.jpg"), "0"}});
    panel->CheckList(5);
    list->setCurrentRow(0);
    // Upright entry selected, files to add: everything but "upright".
    ASSERT_EQ(enabledControls(), (std::vector<bool>{true, false, true, true, true, true, true, true, true}));

    const std::vector<bool> locked(9, false);
    const std::pair<const char *, std::function<void()>> steps[] = {
        {"run starts", [&] { run.set(RunState::State::Running); }},
        {"turned entry selected", [&] { list->setCurrentRow(1); }},
        {"lists checked", [&] { panel->CheckList(5); }},
        {"turned to 180", [&] { panel->R1Click(r[2]); }},
        {"files added",
         [&] {
             panel->addCandidates({jpeg("d.jpg")}, false);
             panel->finishAdding();
         }},
        {"Esc pressed", [&] { run.set(RunState::State::Cancelling); }},
        {"window closed", [&] { run.set(RunState::State::ClosingAfterRun); }},
    };
    for (const auto &[name, step] : steps) {
        SCOPED_TRACE(name);
        step();
        EXPECT_EQ(enabledControls(), locked);
    }

    ASSERT_EQ(selectedRows(), QList<int>{1});
    run.set(RunState::State::Idle);
    // A turned entry selected: only "upright" of the turns.
    EXPECT_EQ(enabledControls(), (std::vector<bool>{true, true, false, false, false, true, true, true, true}));
    EXPECT_EQ(panel->entries()[1].rotation, QStringLiteral("180"));
}

TEST_F(SelectionPanelAlone, SingleAddingSelectsTheEntryFoundEvenAfterEarlierRowsWereRemoved)
{
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "holds the adding with a named pipe";
#else
    const QString x = jpeg("x.jpg"), y = jpeg("y.jpg"), z = jpeg("z.jpg");
    panel->setEntries({{x, "0"}, {y, "0"}, {z, "0"}});
    HeaderGate gate(dir.filePath("gate.jpg"));
    QSignalSpy finished(panel.get(), &SelectionPanel::addFinished);
    // y is found at once; the adding then waits at the gate.
    panel->addCandidates({y, gate.path(), notAnImage("bad.jpg")}, true);
    ASSERT_TRUE(panel->isAdding());
    list->setCurrentRow(0);
    panel->btnRemoveClick();  // x goes: y moves up to row 0
    ASSERT_EQ(shownRows(), (QStringList{y, z}));

    gate.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() > 0; }));
    EXPECT_EQ(selectedRows(), QList<int>{0});
    EXPECT_EQ(panel->LV2Index(), 0);
#endif
}

TEST_F(SelectionPanelAlone, PanelMadeDuringARunStartsLocked)
{
    panel.reset();
    run.set(RunState::State::Running);
    panel = std::make_unique<SelectionPanel>(
        SelectionPanel::Widgets{caption, list, r, rotateLabel, add, addAll, remove, removeAll}, run, texts);
    EXPECT_EQ(enabledControls(), std::vector<bool>(9, false));
}
