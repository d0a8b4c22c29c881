#include "ShownWindow.h"
#include "GeneratedMap.h"

#include "ModalDialogs.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mapanalyzer {

namespace {

// Large enough that a run takes many turns of the event loop, small enough for every test run.
QByteArray largeMap()
{
    // The fixed seed gives the same map in each test, so timing and content do not vary between
    // them.
    return generatedMap(7, 40000, 200);
}

class MainWindowBackground : public ShownWindow {
protected:
    QString writeLargeMap()
    {
        // Generated once and kept for the whole test program, since generating is slow next to
        // writing; the file itself is written anew for each caller.
        static const QByteArray bytes = largeMap();
        const QString path = dir.filePath(QStringLiteral("large.conf"));
        // Closed by its destructor on return, so the bytes are on disk before the caller gives the
        // path to the window.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        return path;
    }
    QWidget *progressStrip() const { return form.findChild<QWidget *>(QStringLiteral("runProgress")); }
    QLabel *runState() const { return form.findChild<QLabel *>(QStringLiteral("lblRunState")); }
    QWidget *cancelButton() const { return form.findChild<QWidget *>(QStringLiteral("runCancel")); }
    // The text alone is not enough, because the label may keep it while hidden.
    bool saysCancelled() const { return runState()->isVisible() && runState()->text() == QStringLiteral("Отменено"); }
};

#ifdef Q_OS_UNIX
// A named pipe that no one writes: its reading waits for ever unless it is stopped.
QString silentPipe(const QTemporaryDir &dir)
{
    const QString pipe = dir.filePath(QStringLiteral("pipe.conf"));
    EXPECT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    return pipe;
}

// Opens the pipe for writing and closes it again: a read still waiting on it ends, so that a
// test whose read did not hear the stop fails instead of hanging.
void releasePipe(const QString &pipe)
{
    const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
}

struct PipeRelease {
    ~PipeRelease() { releasePipe(pipe); }
    QString pipe;
};

// Waits until the engine tells it is reading the map: it is then inside the read, where only
// the read itself can hear a stop.
bool waitForReading(const MainWindow &form)
{
    const auto *step = form.findChild<QLabel *>(QStringLiteral("runStep"));
    return QTest::qWaitFor([step] { return step->text().startsWith(QStringLiteral("Чтение карты")); }, 60000);
}
#endif

// While the engine works the window keeps turning its event loop: timers fire, it repaints and
// follows a resize, the progress strip is up, and every way to start a second action is refused.
TEST_F(MainWindowBackground, TheWindowStaysLiveAndRefusesASecondAction)
{
    const QString large = writeLargeMap();
    QSignalSpy finished(&form, &MainWindow::actionFinished);
    int ticks = 0;
    QTimer timer;
    // Counts turns of the event loop: a timer can fire only when the loop runs, so a blocked
    // window would leave the count still.
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(1);

    probe.mapPathEdit->setText(large);
    QTest::mouseClick(probe.runButton, Qt::LeftButton);
    // The click must return with the run still going, or the checks below would look at a finished
    // window.
    ASSERT_TRUE(form.busy());
    EXPECT_TRUE(progressStrip()->isVisible());
    EXPECT_FALSE(probe.runButton->isEnabled());
    EXPECT_NE(QApplication::overrideCursor(), nullptr);

    // Counted from here, so that ticks before this point prove nothing. The busy check after the
    // wait shows that the run was still going when the tick came.
    const int ticksBefore = ticks;
    // Bounded, not a fixed wait: Windows timers are coarser than a millisecond.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks > ticksBefore; }, 5000) && form.busy())
        << "the event loop turned during the run";
    // The window grows from 731 by 441 by 100 and 50, and the tree, anchored on all sides, from
    // 717 by 333 to 817 by 383.
    form.resize(831, 491);
    QTest::qWait(5);
    EXPECT_EQ(probe.reportView->size(), QSize(817, 383)) << "resized during the run";
    EXPECT_FALSE(form.grab().isNull());

    // These calls, Return in the path box and openMap with another map each try to start an action
    // during the run. A refusal shows in the unchanged path and, later, in the single
    // actionFinished.
    form.runAnalysis();
    form.fixObjectIds();
    form.listSignals();
    QTest::keyClick(probe.mapPathEdit, Qt::Key_Return);
    form.openMap(mapFrom("doors.conf"));
    EXPECT_EQ(probe.mapPathEdit->text(), large) << "a second action must not even change the path";
    EXPECT_TRUE(probe.mapPathEdit->isReadOnly());
    QTest::keyClicks(probe.mapPathEdit, QStringLiteral("x"));
    QTest::keyClick(probe.mapPathEdit, Qt::Key_Backspace);
    EXPECT_EQ(probe.mapPathEdit->text(), large) << "the path of the run stays as it is until its report is shown";
    EXPECT_FALSE(probe.mapPathEdit->findChild<QAction *>(QStringLiteral("browse"))->isEnabled());

    ASSERT_TRUE(probe.waitIdle());
    // Gives an action that was wrongly queued time to start and finish, so that it would raise the
    // count above one.
    QTest::qWait(20);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(progressStrip()->isVisible());
    EXPECT_TRUE(probe.runButton->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_NE(probe.primitiveCount->text(), QStringLiteral("0"));
    EXPECT_FALSE(probe.mapPathEdit->isReadOnly());
    EXPECT_TRUE(probe.mapPathEdit->findChild<QAction *>(QStringLiteral("browse"))->isEnabled());
}

TEST_F(MainWindowBackground, ProgressNamesThePhaseAndMovesThenGoes)
{
    const QString large = writeLargeMap();
    auto *bar = form.findChild<QProgressBar *>(QStringLiteral("runProgressBar"));
    auto *step = form.findChild<QLabel *>(QStringLiteral("runStep"));
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(step, nullptr);
    std::set<int> values;
    QStringList steps;
    // Gathers what the strip shows at each change of the bar's value. The handler refers to local
    // variables, so the run has to be over before this test ends.
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
        // A maximum of 0 is Qt's busy indicator, where the value is no fraction, so those values
        // are left out.
        if (bar->maximum() > 0)
            values.insert(value);
        if (!steps.contains(step->text()))
            steps << step->text();
    });
    probe.mapPathEdit->setText(large);
    QTest::mouseClick(probe.runButton, Qt::LeftButton);
    EXPECT_EQ(step->text(), QStringLiteral("Подготовка…"));
    EXPECT_EQ(bar->maximum(), 0) << "a bar that moves by itself until a fraction comes";
    ASSERT_TRUE(probe.waitIdle());
    EXPECT_GE(values.size(), 3u) << "the walk's fraction moves";
    EXPECT_TRUE(std::any_of(values.begin(), values.end(), [&](int v) { return v > 0 && v < bar->maximum(); }))
        << "a fraction between the ends";
    EXPECT_TRUE(steps.contains(QStringLiteral("Обход видов и примитивов"))) << steps.join(" | ").toStdString();
    EXPECT_FALSE(progressStrip()->isVisible());
}

// A cancel puts back what was shown before, under the path of its map, says "Отменено" and
// leaves the map as it was, however and whenever before the write it is given.
TEST_F(MainWindowBackground, ACancelLeavesReportCountersLogAndMapAsTheyWere)
{
    const QString large = writeLargeMap();
    const QByteArray largeBefore = FileBytes(large);
    struct Cancel {
        const char *how;
        bool atFirstProgress; // else at once, before the engine says anything
        std::function<void()> give;
    };
    // The first way is given straight after the click; the other two wait for the bar to move, so
    // that the engine is already at work.
    const Cancel cancels[] = {
        {"Esc at once", false, [&] { QTest::keyClick(&form, Qt::Key_Escape); }},
        {"Esc during the run", true, [&] { QTest::keyClick(&form, Qt::Key_Escape); }},
        {"the cancel button", true,
         [&] { QTest::mouseClick(form.findChild<QWidget *>(QStringLiteral("runCancel")), Qt::LeftButton); }},
    };
    auto *bar = form.findChild<QProgressBar *>(QStringLiteral("runProgressBar"));
    for (const Cancel &c : cancels) {
        SCOPED_TRACE(c.how);
        const QString shownMap = mapFrom("duplicate_ids.conf");
        runQuietly(shownMap); // FixObjID on, a tree and counters to keep
        EXPECT_FALSE(runState()->isVisible()) << "until the next run";
        // The log, counters and tree are captured after this row is opened, so the state to be
        // restored is the one a user had while reading the report.
        probe.reportView->expand(row({"Обнаруженные неточности", "Дублирование ObjectID - 2 (следует нажать FixObjID)"}));
        const auto tree = probe.shownTree();
        const QString count = probe.primitiveCount->text();
        const QString nilTag = probe.unboundCount->text();
        const QStringList log = probe.logLines();

        probe.mapPathEdit->setText(large);
        // Captured by reference, as the handler is connected before the connection object exists.
        // By the time the bar moves, the assignment below has been made.
        QMetaObject::Connection once;
        if (c.atFirstProgress)
            once = QObject::connect(bar, &QProgressBar::valueChanged, [&] {
                // Disconnected before the cancel is given, so further changes of the bar cannot
                // give it twice.
                QObject::disconnect(once);
                c.give();
            });
        QTest::mouseClick(probe.runButton, Qt::LeftButton);
        if (!c.atFirstProgress)
            c.give();
        ASSERT_TRUE(probe.waitIdle());
        // If the bar never moved, the handler would still be connected and would refer to this
        // turn's locals in the next one. When it has already gone, this does nothing.
        QObject::disconnect(once);

        EXPECT_EQ(probe.shownTree(), tree);
        EXPECT_EQ(probe.mapPathEdit->text(), shownMap) << "the report stands beside its own map's path";
        EXPECT_TRUE(saysCancelled());
        EXPECT_EQ(probe.primitiveCount->text(), count);
        EXPECT_EQ(probe.unboundCount->text(), nilTag);
        EXPECT_TRUE(probe.fixIdsButton->isEnabled());
        EXPECT_EQ(probe.logLines(), log);
        EXPECT_EQ(FileBytes(large), largeBefore);
        // A run that writes the map leaves a backup directory, as the next test shows, so its
        // absence means the cancel came before the write.
        EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("backup"))).exists());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(probe.runButton->isEnabled());
    }
    // The counterpart of the loop above: unchanged bytes there mean something only if this map
    // does change when the run completes.
    runQuietly(large);
    EXPECT_NE(FileBytes(large), largeBefore) << "the same run, not cancelled, repairs the map";
}

// A run on a pipe nobody writes waits in its read, and Esc or the cancel button ends it there.
TEST_F(MainWindowBackground, AReadThatWaitsForAPipeIsCancelled)
{
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "no named pipes here";
#else
    const QString pipe = silentPipe(dir);
    const PipeRelease release{pipe};
    const std::function<void()> cancels[] = {
        [&] { QTest::keyClick(&form, Qt::Key_Escape); },
        [&] { QTest::mouseClick(cancelButton(), Qt::LeftButton); },
    };
    for (const std::function<void()> &cancel : cancels) {
        probe.mapPathEdit->setText(pipe);
        QTest::mouseClick(probe.runButton, Qt::LeftButton);
        ASSERT_TRUE(waitForReading(form));
        cancel();
        ASSERT_TRUE(probe.waitIdle());
        EXPECT_TRUE(saysCancelled());
        EXPECT_TRUE(probe.runButton->isEnabled());
    }
#endif
}

// Once the map is being written the run cannot be cancelled and the strip says so; it completes
// and shows the new report.
TEST_F(MainWindowBackground, NoCancelOnceTheMapIsBeingWritten)
{
    // A small report is shown first, so that the new one can be told from what a cancel would have
    // brought back.
    runQuietly(mapFrom("doors.conf"));
    const auto doorsTree = probe.shownTree();
    const QString large = writeLargeMap();
    const QByteArray largeBefore = FileBytes(large);
    auto *bar = form.findChild<QProgressBar *>(QStringLiteral("runProgressBar"));
    auto *step = form.findChild<QLabel *>(QStringLiteral("runStep"));
    bool seenWriting = false;
    // Both flags start true and are set only in the handler, so they count only together with
    // seenWriting.
    bool cancelOffWhileWriting = true;
    bool escapeOffWhileWriting = true;
    QObject::connect(bar, &QProgressBar::valueChanged, [&] {
        if (!step->text().startsWith(QStringLiteral("Запись карты")) || seenWriting)
            return;
        // Set before the cancels are tried, so a change of the bar caused by them does not enter
        // this part again.
        seenWriting = true;
        cancelOffWhileWriting = !cancelButton()->isEnabled();
        escapeOffWhileWriting = !action("escape")->isEnabled();
        // Three attempts: the key, the button and the call itself. The last goes round the
        // disabled controls, so the window must also refuse it on its own.
        QTest::keyClick(&form, Qt::Key_Escape);
        QTest::mouseClick(cancelButton(), Qt::LeftButton);
        form.cancelAction();
    });
    runQuietly(large);

    EXPECT_TRUE(seenWriting);
    EXPECT_TRUE(cancelOffWhileWriting);
    EXPECT_TRUE(escapeOffWhileWriting);
    EXPECT_NE(FileBytes(large), largeBefore);
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("backup"))).exists());
    EXPECT_FALSE(runState()->isVisible()) << "it was not cancelled";
    EXPECT_EQ(probe.mapPathEdit->text(), large);
    EXPECT_NE(probe.shownTree(), doorsTree) << "the new report";
}

// FixObjID repairs the map whose report is shown, whatever the path box says since, and its
// report then stands under that map's path.
TEST_F(MainWindowBackground, FixObjIdActsOnTheShownReportsMap)
{
    const QString large = writeLargeMap();
    const QString other = mapFrom("duplicate_ids.conf", QStringLiteral("other.conf"));
    // Both cases leave the path box and the shown report at odds for a while. In the first the
    // typed path is still there when FixObjID is clicked; in the second the cancel has already put
    // the old path back.
    const struct {
        const char *how;
        QString typed;
        bool cancelledRun; // Return in the path box, then Esc
    } cases[] = {{"a path typed", other, false}, {"a run on another map cancelled", large, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        // Asked for within the loop, because the case before has repaired its map and this one
        // again needs duplicates to repair.
        const QString shownMap = mapFrom("duplicate_ids.conf");
        runQuietly(shownMap);
        ASSERT_TRUE(probe.fixIdsButton->isEnabled());
        const QByteArray shownBefore = FileBytes(shownMap);
        // Kept to show that the map named in the box, or the one whose run was cancelled, is not
        // repaired by mistake.
        const QByteArray typedBefore = FileBytes(c.typed);

        probe.mapPathEdit->setText(c.typed);
        if (c.cancelledRun) {
            QTest::keyClick(probe.mapPathEdit, Qt::Key_Return);
            QTest::keyClick(&form, Qt::Key_Escape);
            ASSERT_TRUE(probe.waitIdle());
            ASSERT_TRUE(saysCancelled());
        }
        // The boxes opened during the click are returned; an empty list means the repair raised no
        // message.
        const auto boxes = CloseMessageBoxes([&] { probe.click(probe.fixIdsButton); });
        EXPECT_TRUE(boxes.empty());
        EXPECT_NE(FileBytes(shownMap), shownBefore);
        EXPECT_EQ(FileBytes(c.typed), typedBefore);
        EXPECT_EQ(probe.mapPathEdit->text(), shownMap);
        EXPECT_FALSE(probe.fixIdsButton->isEnabled()) << "the report of the repaired map";
        EXPECT_FALSE(runState()->isVisible());
    }
}

// Closing the window during a run must wait for the engine, never pull the session from under it.
TEST(MainWindowClosing, DestroyedDuringARunWaitsForTheEngine)
{
    // Declared before the window, so it is destroyed after it and the map file outlasts the run.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.conf"));
    QFile file(path);
    const QByteArray bytes = largeMap();
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    // Held by pointer, not by the fixture, so that the test itself picks the moment of
    // destruction.
    auto form = std::make_unique<MainWindow>();
    form->show();
    form->openMap(path);
    ASSERT_TRUE(form->busy());
    form->close();
    // The destructor runs here with the action started above. The cursor check after it shows that
    // the run's wait cursor did not outlive the window.
    form.reset();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Closing the window while a run waits for a pipe that no one writes ends the read, so that the
// window's destruction returns and the process can end. Should the read not hear the stop, a
// writer opens the pipe after a minute, so that the test fails instead of hanging.
TEST(MainWindowClosing, ClosedWhileAPipeIsWaitedForTheEngineEnds)
{
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "no named pipes here";
#else
    QTemporaryDir dir;
    const QString pipe = silentPipe(dir);
    auto form = std::make_unique<MainWindow>();
    form->show();
    form->openMap(pipe);
    ASSERT_TRUE(waitForReading(*form));
    std::atomic<bool> closed{false};
    std::atomic<bool> unblocked{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 600 && !closed; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (closed)
            return;
        unblocked = true;
        releasePipe(pipe);
    });
    form->close();
    form.reset();
    closed = true;
    watchdog.join();
    EXPECT_FALSE(unblocked) << "the read went on after the window had closed";
#endif
}

} // namespace

} // namespace mapanalyzer
