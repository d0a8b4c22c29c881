/*
 * Runs whole analyses on small maps written to temporary folders and checks what comes back: the
 * result, the log, and the bytes left on disk. Several tests use one session for more than one
 * run, because the log carries on from run to run while counts and findings must start afresh.
 * Others run two sessions with different options on the same file and expect the same findings.
 * The repair tests give the clean-up something to cut and then read the map again. A backup folder
 * inside the temporary one keeps their copies out of the working directory.
 */
#include "session/AnalysisSession.h"
#include "analysis/MapSnapshot.h"
#include "mapgen/MapGenerator.h"
#include "support/RepairFixtures.h"
#include "support/TestMaps.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace mapanalyzer {
namespace {

using namespace test;
using Strings = std::vector<std::string>;

// The log lines a run appended: from its first line up to `end` (the next run's first line).
Strings logOf(const AnalysisSession &session, const RunResult &result, std::size_t end = SIZE_MAX)
{
    // The log belongs to the session and grows with each run, so a run's own lines have to be cut
    // out. The default end is beyond any size and is clamped to the number of lines, which gives
    // everything up to the latest line.
    const Strings &lines = session.log().lines();
    end = std::min(end, lines.size());
    return Strings(lines.begin() + static_cast<std::ptrdiff_t>(result.firstLogLine),
                   lines.begin() + static_cast<std::ptrdiff_t>(end));
}

// Three primitives in two views: a door with the tag DA.A, a lamp without a tag on the same spot,
// and a second DA.A in the nested view. That gives a duplicate tag, an unbound primitive and a
// stacked pair at once, and the numbers expected below follow from it.
const std::string kMap = mapXml(object({.tag = "DA.A", .x = 5, .y = 5}) + object({.type = kLamp, .x = 5, .y = 5})
                                + view("Этаж", "f", object({.tag = "DA.A"})));

// A new session already has one log line before any run. A map that is not there must leave the
// log as it was and the result empty, with unbound unset rather than zero.
TEST(AnalysisSession, FreshLogAndMissingFile)
{
    QTemporaryDir dir;
    AnalysisSession session;
    EXPECT_EQ(session.log().lines(), Strings{"mmo1"});
    const RunResult result = session.run(dir.filePath("absent.conf").toStdString());
    EXPECT_EQ(result.outcome, RunResult::Outcome::MapNotFound);
    EXPECT_EQ(result.error, "Файл карты не найден");
    EXPECT_TRUE(result.tree.empty());
    EXPECT_EQ(result.primitives, 0u);
    EXPECT_FALSE(result.unbound);
    EXPECT_EQ(session.log().lines(), Strings{"mmo1"});
}

// FixObjID rewrites its map: a pipe is refused before it is read, so that no repair waits for a
// writer where no stop reaches it.
TEST(AnalysisSession, FixObjIdRefusesAPipeBeforeReadingIt)
{
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "no named pipes here";
#else
    // Opening a pipe to read it normally blocks until someone opens it for writing. Nobody does so
    // here, so code that read first would hang in this test instead of failing an expectation.
    QTemporaryDir dir;
    const std::string pipe = dir.filePath("pipe.conf").toStdString();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    AnalysisSession session;
    // The exception is caught by hand because both its kind and its full message are checked.
    // Coming back without one is recorded as a failure.
    try {
        session.fixObjectIdsThenRun(pipe);
        ADD_FAILURE() << "repaired a pipe";
    } catch (const MapError &e) {
        EXPECT_EQ(e.details().kind, MapErrorKind::NotRegularFile);
        EXPECT_EQ(std::string(e.what()), "cannot write \"" + pipe + "\": it is not a regular file; nothing was changed");
    }
#endif
}

// A failed run is put between two good ones in the same session. Anything that the first or the
// broken run left behind would show as a difference in the tree, the counts or the log of the
// last.
TEST(AnalysisSession, EveryRunStartsFromEmptyRegistries)
{
    QTemporaryDir dir;
    const std::string path = writeFile(dir, "map.conf", kMap);
    // A readable object comes before the one with the unknown type, so the file is not broken from
    // its very start.
    const std::string bad = writeFile(dir, "bad.conf", mapXml(object({.tag = "X"}) + "<Object type=\"zzz\"/>"));
    AnalysisSession session;
    const RunResult first = session.run(path);
    ASSERT_TRUE(first.completed()) << first.error;
    EXPECT_EQ(first.primitives, 3u);
    const RunResult failed = session.run(bad);
    EXPECT_EQ(failed.outcome, RunResult::Outcome::Failed);
    const RunResult second = session.run(path);
    ASSERT_TRUE(second.completed()) << second.error;

    EXPECT_EQ(treeLines(second.tree), treeLines(first.tree));
    EXPECT_EQ(second.primitives, first.primitives);
    EXPECT_EQ(second.unbound, first.unbound);
    EXPECT_EQ(second.findingTotals, first.findingTotals);
    // The first run's lines are cut off where the failed run's begin; without that end the slice
    // would run on through all three runs.
    EXPECT_EQ(logOf(session, second), logOf(session, first, failed.firstLogLine)) << "each run logs the same lines again";
    EXPECT_EQ(session.log().lines().front(), "mmo1");
}

// A run that writes nothing gives the map's memory back behind its reading; a large map with
// scripts, CR LF line ends and a byte order mark must read exactly as a run that keeps it reads.
TEST(AnalysisSession, GivingTheBytesBackChangesNothingReported)
{
    QTemporaryDir dir;
    // The properties that matter here are set explicitly below, so the test does not depend on
    // what randomParams picks for them.
    mapgen::MapGenParams params = mapgen::randomParams(77, 30000);
    params.primitives = 30000; // some 10 MB: several pieces of the reading and of the script search
    params.views = 300;
    params.scripts = 400;
    params.crlf = true;
    params.bom = true;
    params.badAttached = 0.0;
    const std::string path = writeFile(dir, "map.conf", mapgen::generateMap(params));
    // The two sessions differ in writeRepairs alone, so any difference in the results comes from
    // that option.
    AnalysisSession giving{RunOptions{.writeRepairs = false}};
    AnalysisSession keeping{RunOptions{.writeRepairs = true}}; // writes only when there is a repair
    const RunResult gave = giving.run(path);
    const RunResult kept = keeping.run(path);
    ASSERT_TRUE(gave.completed() && kept.completed()) << gave.error << kept.error;
    // Makes sure the comparison is a fair one: had the second session saved the map, its run would
    // have included a clean-up that the first one leaves out.
    ASSERT_FALSE(kept.repairsWritten) << "the map has nothing to repair";
    EXPECT_EQ(treeLines(gave.tree), treeLines(kept.tree));
    EXPECT_EQ(logOf(giving, gave), logOf(keeping, kept));
    ASSERT_EQ(gave.findings.size(), kept.findings.size());
    // Lines and columns are compared as well as the number of findings, because an error in
    // handling line ends, the byte order mark or the joins between pieces could shift the places
    // without changing what is found.
    for (std::size_t i = 0; i < gave.findings.size(); ++i)
        for (std::size_t k = 0; k < gave.findings[i].locations.size(); ++k) {
            EXPECT_EQ(gave.findings[i].locations[k].place.line, kept.findings[i].locations[k].place.line);
            EXPECT_EQ(gave.findings[i].locations[k].place.column, kept.findings[i].locations[k].place.column);
        }
}

// A comparison reads maps without their reports; what it compares must be what a full run finds.
TEST(AnalysisSession, RunWithoutReportFindsTheSame)
{
    QTemporaryDir dir;
    const std::string path = writeFile(dir, "map.conf", kMap);
    // Writing is off in both sessions, so the report is the one thing that sets them apart, and
    // neither run changes the file the other reads.
    AnalysisSession full{RunOptions{.writeRepairs = false}};
    AnalysisSession bare{RunOptions{.writeRepairs = false, .buildReport = false}};
    const RunResult reported = full.run(path);
    const RunResult compared = bare.run(path);
    ASSERT_TRUE(compared.completed()) << compared.error;
    EXPECT_TRUE(compared.tree.empty());
    EXPECT_EQ(compared.findingTotals, reported.findingTotals);
    EXPECT_EQ(compared.primitives, reported.primitives);
    // The sizes must agree before the loop, which uses one index for both lists.
    ASSERT_EQ(compared.findings.size(), reported.findings.size());
    for (std::size_t i = 0; i < compared.findings.size(); ++i) {
        EXPECT_EQ(compared.findings[i].rule, reported.findings[i].rule);
        EXPECT_EQ(compared.findings[i].message, reported.findings[i].message);
        EXPECT_EQ(compared.findings[i].locations.size(), reported.findings[i].locations.size());
    }
    // Stops the test if there is no snapshot, since the next line dereferences it.
    ASSERT_TRUE(compared.snapshot);
    EXPECT_EQ(compared.snapshot->viewCount(), reported.snapshot->viewCount());
}

// A run that ends before its findings counts nothing: what the window shows then is its own.
TEST(AnalysisSession, FailedRunCountsNothing)
{
    QTemporaryDir dir;
    const std::string path = writeFile(dir, "map.conf", kMap);
    // The Tag element holds a child element where text is expected, which makes the run fail while
    // it reads the map.
    const std::string bad = writeFile(dir, "bad.conf", mapXml(object({.id = "b", .extra = "<Tag><x/></Tag>"})));
    AnalysisSession session;
    // A good run goes first and finds one unbound primitive, so a count carried over into the
    // failed runs would be noticed.
    const RunResult ok = session.run(path);
    EXPECT_EQ(ok.unbound, 1);

    const RunResult failed = session.run(bad);
    EXPECT_EQ(failed.outcome, RunResult::Outcome::Failed);
    // The message starts with the path as given, then the position. The column depends on the text
    // that mapXml and object produce, so a change to those helpers moves it.
    EXPECT_EQ(failed.error, bad + ": line 2, column 106: Element \"Tag\" does not contain a single text node");
    EXPECT_EQ(failed.primitives, 0u);
    // Asks whether the optional is empty, not whether it is zero: an optional holding 0 would
    // count as true here and fail. Empty means the run did not get as far as its findings.
    EXPECT_FALSE(failed.unbound);
    EXPECT_FALSE(failed.fixObjIdEnabled);

    const RunResult missing = session.run(dir.filePath("gone.conf").toStdString());
    EXPECT_FALSE(missing.unbound);
    EXPECT_EQ(missing.primitives, 0u);
}

TEST(AnalysisSession, ResultCarriesTheFindingTotals)
{
    const RunOutput out = runMap(kMap);
    ASSERT_TRUE(out.result.completed()) << out.result.error;
    // duplicate tag DA.A (2), the lamp unbound (1), door and lamp stacked (2), no id, no repair,
    // and the root does not link to the view holding a door
    const std::vector<std::int64_t> expected{2, 1, 2, 0, 0, 1};
    // The expected counts are matched to the rules by position, so their order is that of the
    // built-in registry. Putting a rule in among the first six means adding its count at the same
    // position; rules after the sixth are not checked here.
    for (std::size_t r = 0; r < expected.size(); ++r)
        EXPECT_EQ(out.result.findingTotals[RuleRegistry::builtIn()[r]], expected[r]) << RuleRegistry::builtIn()[r]->id;
    EXPECT_FALSE(out.result.clean());
    // The last log line gives the number of primitives, here the three of kMap from both views
    // together.
    EXPECT_EQ(out.log.back(), "Общее число объектов карты: 3");
    EXPECT_EQ(out.log.front(), "    Root");
}

// The object is of the kind the clean-up looks at, but has AttachedView and no Attached child.
// That must not count as a fault, so the file keeps its exact bytes and the backup folder is not
// even created.
TEST(AnalysisSession, NoAttachedChildMeansNothingIsWritten)
{
    QTemporaryDir dir;
    const std::string map = mapXml(object({.type = kAttachedKind, .extra = "<AttachedView>x</AttachedView>"}));
    const std::string path = writeFile(dir, "map.conf", map);
    RunOptions options;
    options.backupFolder = dir.filePath("backup").toStdString();
    AnalysisSession session(options);
    const RunResult result = session.run(path);
    ASSERT_TRUE(result.completed()) << result.error;
    EXPECT_EQ(result.faultyReferenceCount, 0u);
    EXPECT_FALSE(result.repairsWritten);
    EXPECT_EQ(readAll(path), QByteArray::fromStdString(map));
    EXPECT_FALSE(QDir(dir.filePath("backup")).exists());
}

// Two objects with an Attached child give a count of 2. The backup must equal the original text
// byte for byte, which shows that it was taken before the cuts reached the file.
TEST(AnalysisSession, RepairWritesBackupThenMap)
{
    QTemporaryDir dir;
    const std::string map = mapXml(object({.type = kAttachedKind, .extra = "<Attached>x</Attached>"})
                                   + object({.type = kAttachedKind, .extra = "<Attached>y</Attached>"}));
    const std::string path = writeFile(dir, "map.conf", map);
    RunOptions options;
    options.backupFolder = dir.filePath("backup").toStdString();
    AnalysisSession session(options);
    const RunResult result = session.run(path);
    ASSERT_TRUE(result.completed()) << result.error;
    EXPECT_EQ(result.faultyReferenceCount, 2u);
    EXPECT_TRUE(result.repairsWritten);
    EXPECT_EQ(readAll(result.backupPath), QByteArray::fromStdString(map));
    EXPECT_FALSE(readAll(path).contains("Attached"));
    EXPECT_NE(findNode(result.tree, "AttachedView - 2 (исправлено)"), ReportTree::kNone);

    // The session holds its own copy of the options, so the change has to be handed over with
    // setOptions. With writing off, the second run can only count; its 0 therefore shows that the
    // first run really saved a map without faulty references.
    options.writeRepairs = false;
    session.setOptions(options);
    const RunResult again = session.run(path);
    EXPECT_EQ(again.faultyReferenceCount, 0u);
}

// Reading optional parts must not create them in the document that is later saved. The map is
// spelled out by hand so that it holds nothing but what is listed, and a single Attached child
// gives the run a reason to save.
TEST(AnalysisSession, SavedMapGainsNoNodesFromReading)
{
    // Everything the walk reads but the map lacks: titles, ids, Rect, Origin, Tag, DSetJSON,
    // AttachedView below a Notification, Transformation of an object with nested ones.
    const std::string map = "<Configuration><Container>"
                            "<Object type=\"" + std::string(kAttachedKind) + "\"><Attached>x</Attached></Object>"
                            "<Object type=\"" + std::string(kDoor) + "\"><Notification/>"
                            "<Object type=\"" + std::string(kLamp) + "\"/></Object>"
                            "<Container/></Container></Configuration>";
    QTemporaryDir dir;
    const std::string path = writeFile(dir, "map.conf", map);
    RunOptions options;
    options.backupFolder = dir.filePath("backup").toStdString();
    AnalysisSession session(options);
    const RunResult result = session.run(path);
    ASSERT_TRUE(result.completed()) << result.error;
    // Without a save the file would still be the input, and the checks below would say nothing
    // about what saving adds.
    ASSERT_TRUE(result.repairsWritten);
    const QByteArray saved = readAll(path);
    // None of the names may appear in the saved text. Attached, the last one, was in the input and
    // must have been cut; the others were not there and must not have been added.
    for (const char *planted : {"title", "id=", "Rect", "Origin", "Tag", "DSetJSON", "AttachedView", "Transformation",
                                "Attached"})
        EXPECT_FALSE(saved.contains(planted)) << planted << " in\n" << saved.toStdString();
    // The clean-up must keep what it has no reason to cut. The closing part is left out of the
    // search, so it does not matter whether the empty element is saved in short or long form.
    EXPECT_TRUE(saved.contains("<Notification")) << saved.toStdString();
}

QByteArray encode(const char *codec, const std::string &utf8, bool bom) { return encodeAs(codec, utf8, bom); }

TEST(AnalysisSession, MapEncodings)
{
    // Cyrillic text stands in the view titles, the tag and the script object's name, so a wrong
    // decoding shows in the log lines or in the tree.
    const std::string body = view("Этаж", "f", object({.tag = "DA.Дверь", .extra = "\n<LVM_ObjectName>Табло</LVM_ObjectName>\n"}))
        + "\n";
    // Has no XML declaration, because each case below puts its own in front or deliberately none.
    const std::string plain = "<Configuration>" + view("Объект", "r", body) + "</Configuration>";
    // Text line files (the script report) know a byte order mark, UTF-8 and Windows-1251 only.
    struct Case {
        const char *name;
        QByteArray bytes;
        // False leaves out the check of the script report for that encoding; it does not demand
        // that the report be empty.
        bool scriptsReadable;
    } cases[] = {
        {"UTF-8", QByteArray::fromStdString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + plain), true},
        {"UTF-8 without declaration", QByteArray::fromStdString(plain), true},
        {"UTF-8 with BOM", encode("UTF-8", "<?xml version=\"1.0\"?>\n" + plain, true), true},
        {"UTF-16LE with BOM", encode("UTF-16LE", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n" + plain, true), true},
        {"UTF-16BE with BOM", encode("UTF-16BE", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n" + plain, true), true},
        {"UTF-16LE declared", encode("UTF-16LE", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n" + plain, false), false},
        {"windows-1251 declared",
         encode("windows-1251", "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n" + plain, false), true},
        {"KOI8-R declared", encode("KOI8-R", "<?xml version='1.0' encoding='KOI8-R'?>\n" + plain, false), false},
        // A code page that moves a few control bytes about is still one byte a character.
        {"IBM866 declared", encode("IBM866", "<?xml version='1.0' encoding='IBM866'?>\n" + plain, false), false},
        {"ISO-8859-5 declared", encode("ISO-8859-5", "<?xml version='1.0' encoding='ISO-8859-5'?>\n" + plain, false), false},
    };
    // The case name goes with each message, as the same expectations run for all encodings. A case
    // that does not complete ends the whole test, so the later ones are then not tried.
    for (const Case &c : cases) {
        const RunOutput out = runMap(c.bytes.toStdString());
        ASSERT_TRUE(out.result.completed()) << c.name << ": " << out.result.error;
        // The first two log lines are the outer view and the nested one with its path, so both
        // titles must have been decoded correctly.
        EXPECT_EQ(out.log.at(0), "    Объект") << c.name;
        EXPECT_EQ(out.log.at(1), "    Объект : Этаж") << c.name;
        EXPECT_NE(std::find(out.log.begin(), out.log.end(), "1. Дверь"), out.log.end()) << c.name;
        if (c.scriptsReadable)
            EXPECT_EQ(linesBelow(out.result.tree, "LUA-объекты"), Strings{"Табло"}) << c.name;
    }
}

TEST(AnalysisSession, RepairKeepsTheFileEncoding)
{
    QTemporaryDir dir;
    // The map is declared as windows-1251 and has one Attached child, so the run has to save it
    // and must write the Cyrillic text back in the encoding it was read in.
    const std::string plain = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<Configuration>"
        + view("Объект", "r", object({.type = kAttachedKind, .tag = "Тег", .extra = "<Attached>x</Attached>"}))
        + "</Configuration>";
    const std::string path = writeFile(dir, "map.conf", encode("windows-1251", plain, false).toStdString());
    RunOptions options;
    options.backupFolder = dir.filePath("backup").toStdString();
    AnalysisSession session(options);
    const RunResult repaired = session.run(path);
    ASSERT_TRUE(repaired.completed()) << repaired.error;
    ASSERT_TRUE(repaired.repairsWritten);
    const QByteArray saved = readAll(path);
    // Looks for the text as windows-1251 bytes, in a title and in the tag of the very object that
    // was cut. The check after these two looks for the UTF-8 bytes of the title, which would be
    // there if the map had been saved as UTF-8 instead.
    EXPECT_TRUE(saved.contains(encode("windows-1251", "Объект", false))) << saved.toStdString();
    EXPECT_TRUE(saved.contains(encode("windows-1251", "<Tag>Тег</Tag>", false))) << saved.toStdString();
    EXPECT_FALSE(saved.contains(QByteArray("Объект")));
    // Reading the saved file again shows that its declaration and its bytes still agree: with a
    // mismatch the title would come out garbled. logOf is needed because the log still starts with
    // the first run's lines.
    const RunResult again = session.run(path);
    ASSERT_TRUE(again.completed()) << again.error;
    EXPECT_EQ(logOf(session, again).front(), "    Объект");
}

} // namespace
} // namespace mapanalyzer
