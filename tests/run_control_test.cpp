// Progress and cancellation of the session's actions: a caller hears every phase in order,
// and a stop leaves the map, the log and the counters as they were, unless a write began.
#include "analysis/OpcSignalIndex.h"
#include "repair/ObjectIdRepair.h"
#include "session/AnalysisSession.h"
#include "support/RepairFixtures.h"
#include "support/TestMaps.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace mapanalyzer {
namespace {

using namespace test;

// Runs analysis sessions on small maps in temporary folders while a progress callback records the
// reports and may request a stop. The stop travels through a std::stop_source whose token sits in
// the session's options, so a run can be stopped from inside its own callback at a chosen phase.
// The tests then look at the outcome and at what is left of the map file, the backup folder, the
// log or the index. The dividing point is the first write: a stop requested earlier gives
// Cancelled, a later one lets the action finish.
const std::string kCleanMap = mapXml(object({.tag = "DA.A"}) + view("Этаж", "f", object({.tag = "DA.A"})));
// Needs the clean-up: the run backs it up and saves it.
const std::string kFaultyMap = mapXml(object({.tag = "DA.A"}) + faultyReference()
                                      + view("Этаж", "f", object({.tag = "DA.B"})));

struct Heard {
    RunPhase phase;
    double fraction;
};

// A session whose progress is recorded and whose stop is requested when `stopAt` is first heard.
struct ControlledSession {
    // The progress callback captures this, so the object must stay where it was built; after a
    // move the callback would still point at the old one. The backup folder is only named here,
    // not created, so finding it later shows that a backup was begun.
    explicit ControlledSession(const QTemporaryDir &dir, std::optional<RunPhase> stopAt = std::nullopt)
    {
        RunOptions options;
        options.backupFolder = dir.filePath("backup").toStdString();
        options.stop = source.get_token();
        options.progress = [this, stopAt](RunPhase phase, double fraction) {
            heard.push_back({phase, fraction});
            if (stopAt && phase == *stopAt)
                source.request_stop();
        };
        session = std::make_unique<AnalysisSession>(options);
    }

    // Neighbouring reports of one phase shrink to one entry: Reading, Reading, Walking becomes
    // Reading, Walking. A phase entered again later is listed again, so a wrong order stays
    // visible.
    std::vector<RunPhase> phases() const
    {
        std::vector<RunPhase> out;
        for (const Heard &h : heard)
            if (out.empty() || out.back() != h.phase)
                out.push_back(h.phase);
        return out;
    }

    // Declared before session so that source and heard outlive it: members are destroyed in
    // reverse order, and the session's callback uses both.
    std::stop_source source;
    std::vector<Heard> heard;
    std::unique_ptr<AnalysisSession> session;
};

TEST(RunProgress, EveryPhaseInOrderWithFractionsThatOnlyGrow)
{
    using P = RunPhase;
    const struct {
        const char *name;
        const std::string &map;
        std::vector<RunPhase> phases;
    } cases[] = {
        {"clean", kCleanMap, {P::Reading, P::Walking, P::Inventory, P::Findings, P::Scripts}},
        {"repaired", kFaultyMap,
         {P::Reading, P::Walking, P::Repairing, P::Writing, P::Inventory, P::Findings, P::Scripts}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ControlledSession run(dir);
        ASSERT_TRUE(run.session->run(writeFile(dir, "map.conf", c.map)).completed());
        EXPECT_EQ(run.phases(), c.phases);
        for (std::size_t i = 0; i < run.heard.size(); ++i) {
            EXPECT_GE(run.heard[i].fraction, 0.0);
            EXPECT_LE(run.heard[i].fraction, 1.0);
            // Fractions are compared only within one phase; 1.0 in Reading followed by 0.0 in
            // Walking passes.
            if (i > 0 && run.heard[i - 1].phase == run.heard[i].phase)
                EXPECT_GE(run.heard[i].fraction, run.heard[i - 1].fraction);
        }
        EXPECT_EQ(run.heard.back().fraction, 1.0);
    }
}

TEST(RunProgress, TheWalkMovesViewByView)
{
    std::string views;
    // With 200 views, a report per percent or so gives about 100 Walking reports, well above the
    // 20 asked for below.
    for (int i = 0; i < 200; ++i)
        views += view("Вид " + std::to_string(i), "v" + std::to_string(i), object({.tag = "DA." + std::to_string(i)}));
    QTemporaryDir dir;
    ControlledSession run(dir);
    ASSERT_TRUE(run.session->run(writeFile(dir, "map.conf", mapXml(views))).completed());
    int walkReports = 0;
    for (const Heard &h : run.heard)
        walkReports += h.phase == RunPhase::Walking;
    EXPECT_GT(walkReports, 20); // a report per percent or so, not just start and end
}

// A stop before the save leaves everything as it was; once the save has begun the run completes.
// "during the preparation" stops after the repairing phase was entered, before the backup.
TEST(RunCancel, StopAtEachPhase)
{
    using P = RunPhase;
    // The end depends on whether a write has happened: a stop at Findings cancels the clean map's
    // run, while one at Inventory lets the faulty map's run complete, its save being done. A case
    // with completes set needs a map that gets repaired, as the test then demands repairsWritten
    // and a changed file.
    const struct {
        const char *name;
        const std::string &map;
        std::optional<RunPhase> stopAt; // none: during the preparation
        bool completes;
    } cases[] = {
        {"reading", kFaultyMap, P::Reading, false},   {"walking", kFaultyMap, P::Walking, false},
        {"before the save", kFaultyMap, P::Repairing, false},
        {"during the preparation", kFaultyMap, std::nullopt, false},
        {"writing", kFaultyMap, P::Writing, true},
        {"after the save", kFaultyMap, P::Inventory, true}, {"clean map, findings", kCleanMap, P::Findings, false},
        {"clean map, scripts", kCleanMap, P::Scripts, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const std::string path = writeFile(dir, "map.conf", c.map);
        ControlledSession run(dir, c.stopAt);
        if (!c.stopAt) { // the clean-up asks the time once it has begun, before anything is written
            // Starting from the session's current options keeps the backup folder, the stop token
            // and the recording callback, which setOptions would otherwise replace with defaults.
            // The clock still returns the real time, so the stop request is all it changes.
            RunOptions options = run.session->options();
            options.clock = [&run] {
                run.source.request_stop();
                return QDateTime::currentDateTime();
            };
            run.session->setOptions(options);
        }
        const std::size_t logBefore = run.session->log().size();
        RunResult result = run.session->run(path);
        if (c.completes) {
            EXPECT_TRUE(result.completed()) << result.error;
            EXPECT_TRUE(result.repairsWritten);
            EXPECT_NE(readAll(path), QByteArray::fromStdString(c.map));
            continue;
        }
        EXPECT_EQ(result.outcome, RunResult::Outcome::Cancelled);
        EXPECT_TRUE(result.tree.empty());
        EXPECT_EQ(readAll(path), QByteArray::fromStdString(c.map));
        EXPECT_FALSE(QDir(dir.filePath("backup")).exists());
        EXPECT_EQ(run.session->log().size(), logBefore);
    }
}

TEST(RunCancel, CancelledRunKeepsTheUnboundCaptionOfTheLastCompletedOne)
{
    QTemporaryDir dir;
    std::stop_source source;
    RunOptions options;
    options.stop = source.get_token();
    AnalysisSession session(options);
    const RunResult first = session.run(writeFile(dir, "map.conf", mapXml(object({.tag = ""}))));
    ASSERT_TRUE(first.completed()) << first.error;
    // The session holds a token of this source and a request cannot be withdrawn, so the second
    // run begins already stopped.
    source.request_stop();
    const RunResult second = session.run(writeFile(dir, "other.conf", kCleanMap));
    EXPECT_EQ(second.outcome, RunResult::Outcome::Cancelled);
    EXPECT_FALSE(second.unbound);
}

// FixObjID stops with nothing written until its backup is about to be written; from then on
// it writes the map and the run that shows it completes.
TEST(RunCancel, FixObjectIdsStopsOnlyBeforeItWrites)
{
    using P = RunPhase;
    const struct {
        const char *name;
        RunPhase stopAt;
        bool completes;
    } cases[] = {
        {"repairing", P::Repairing, false},
        {"writing", P::Writing, true},
        {"the run after the write", P::Walking, true},
    };
    const std::string map = mapXml(object({.tag = "DA.A", .id = "A1"}) + object({.tag = "DA.B", .id = "A1"}));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const std::string path = writeFile(dir, "map.conf", map);
        ControlledSession run(dir, c.stopAt);
        bool repairRan = false;
        // The callback stands for a repair that was written: a stop at Repairing must leave
        // repairRan false, while one at Writing or in the following run must find it true.
        const RunResult result =
            run.session->fixObjectIdsThenRun(path, [&](const ObjectIdRepairResult &) { repairRan = true; });
        EXPECT_EQ(repairRan, c.completes);
        if (c.completes) {
            EXPECT_TRUE(result.completed()) << result.error;
            EXPECT_NE(readAll(path), QByteArray::fromStdString(map));
            EXPECT_FALSE(result.fixObjIdEnabled) << "the report is that of the repaired map";
            continue;
        }
        EXPECT_EQ(result.outcome, RunResult::Outcome::Cancelled);
        EXPECT_EQ(readAll(path), QByteArray::fromStdString(map));
        EXPECT_FALSE(QDir(dir.filePath("backup")).exists());
    }
}

TEST(RunCancel, StoppedSignalIndexRebuildKeepsTheIndexItHad)
{
    QTemporaryDir dir;
    const std::string first = writeFile(dir, "first.conf", mapXml(object({.tag = "DA.Old"})));
    const std::string second = writeFile(dir, "second.conf", mapXml(object({.tag = "DA.New"})));
    std::stop_source source;
    RunOptions options;
    options.stop = source.get_token();
    AnalysisSession session(options);
    // This rebuild must succeed, or there would be no index to keep. The log size is read after
    // it, so its own entries do not count against the stopped rebuild.
    ASSERT_TRUE(session.rebuildSignalIndex(first));
    const OpcSignalIndex *before = session.signalIndex();
    const std::size_t logBefore = session.log().size();
    source.request_stop();
    EXPECT_FALSE(session.rebuildSignalIndex(second));
    // Addresses are compared, so an equal index built anew at another address would fail.
    EXPECT_EQ(session.signalIndex(), before);
    EXPECT_EQ(session.log().size(), logBefore);
}

} // namespace
} // namespace mapanalyzer
