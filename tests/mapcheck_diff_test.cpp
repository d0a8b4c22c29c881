// `mapcheck diff` as a user runs it: exit statuses, standard input, --backup, --only and the
// formats, on maps in a temporary folder.
#include "support/RepairFixtures.h"
#include "support/TestMaps.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

namespace mapanalyzer {
namespace {

using namespace test;

// Runs the built mapcheck program with its diff command on small maps and checks the exit status,
// standard output and standard error. The tests build map text with mapXml and object, write it
// through the fixture's file() into a temporary folder and pass the paths to diff(), which returns
// a CliRun. JSON output goes through json() and is checked by key; the other formats are searched
// for fragments. The constants serve as shared inputs: one door at X 1, the same door at X 4, and
// the first door joined by a second one under the same tag.
const std::string kClean = mapXml(object({.type = kDoor, .tag = "DA.A", .x = 1, .y = 1, .id = "A"}));
const std::string kMoved = mapXml(object({.type = kDoor, .tag = "DA.A", .x = 4, .y = 1, .id = "A"}));
// The same tag bound twice: a new finding against kClean.
const std::string kTagTwice = mapXml(object({.type = kDoor, .tag = "DA.A", .x = 1, .y = 1, .id = "A"})
                                     + object({.type = kDoor, .tag = "DA.A", .x = 9, .y = 9, .id = "B"}));

// With no input path the run goes through runMapcheck; with one, a process is set up here so that
// the file can be connected as its standard input. An empty string counts as no path.
CliRun diff(const QStringList &args, const QString &standardInput = {})
{
    if (standardInput.isEmpty())
        return runMapcheck(QStringList{"diff"} + args);
    QProcess process;
    // Has to come before start(), since QProcess applies a redirection only when it launches the
    // child.
    process.setStandardInputFile(standardInput);
    process.start(QStringLiteral(MAPCHECK_PATH), QStringList{"diff"} + args);
    CliRun run;
    // waitForFinished() gives up after 60000 ms, so a child that hangs is killed instead of
    // holding up the test run.
    if (!process.waitForFinished(60000))
        process.kill();
    collectRun(process, run);
    return run;
}

QJsonObject json(const CliRun &run)
{
    // Output that is not a JSON object yields an empty object, not an error. A check that a key is
    // absent passes on it too, so pair such a check with one that needs a key to be present.
    return QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
}

std::size_t occurrences(const std::string &text, const std::string &part)
{
    std::size_t count = 0;
    // Continues after the end of each match, so overlapping ones are not counted: "aa" occurs once
    // in "aaa". The part must not be empty, or the search would stay in place and never end.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class MapcheckDiff : public ::testing::Test {
protected:
    // The name may include a subfolder, as in the backup test, which creates that folder first.
    QString file(const std::string &name, const std::string &xml)
    {
        return QString::fromStdString(writeFile(dir_, name, xml));
    }
    // GoogleTest builds a new fixture for each test, so each has its own folder, removed with it,
    // and names such as old.conf can be reused.
    QTemporaryDir dir_;
};

TEST_F(MapcheckDiff, ExitStatusFollowsNewFindings)
{
    const QString clean = file("clean.conf", kClean);
    const QString twice = file("twice.conf", kTagTwice);
    const struct {
        QString older, newer;
        int exit;
    } cases[] = {{clean, clean, 0}, {clean, twice, 1}, {twice, clean, 0}};
    // Only a finding that the newer map adds gives 1; the same pair in reverse merely loses the
    // finding and gives 0.
    for (const auto &c : cases) {
        const CliRun run = diff({c.older, c.newer});
        EXPECT_EQ(run.exitCode, c.exit) << c.older.toStdString() << " " << c.newer.toStdString() << run.err;
        // Standard error stays empty even with status 1: new findings are a result, not a failure.
        EXPECT_TRUE(run.err.empty()) << run.err;
    }
    const std::string text = diff({clean, twice}).out;
    EXPECT_NE(text.find("Добавлен: Дверь, id B, тег DA.A (X:9,Y:9)"), std::string::npos) << text;
    EXPECT_NE(text.find("Новые"), std::string::npos) << text;
}

// A finding's line names what the run's tree lists it under: the levels of a repeated id
// joined by " / ", a shared tag as it is, "~" and all.
TEST_F(MapcheckDiff, FindingsNameWhatTheyAreListedUnder)
{
    const QString clean = file("clean.conf", kClean);
    // Both objects have the id A and the tag DA.A~1, so one map triggers the repeated id and the
    // repeated tag at once.
    const QString repeated = file("repeated.conf", mapXml(object({.type = kDoor, .tag = "DA.A~1", .x = 1, .y = 1, .id = "A"})
                                                          + object({.type = kDoor, .tag = "DA.A~1", .x = 9, .y = 9, .id = "A"})));
    for (const char *format : {"text", "lines"}) {
        const std::string out = diff({"--format", format, clean, repeated}).out;
        EXPECT_NE(out.find("[duplicate-object-id] Root. DA.A~1 — Дверь / A (вид Root, id A)"), std::string::npos) << out;
        EXPECT_NE(out.find(" — DA.A~1 (вид Root, id A)"), std::string::npos) << out;
    }
}

TEST_F(MapcheckDiff, JsonAndLinesNameTheChange)
{
    const QString older = file("old.conf", kClean);
    const QString newer = file("new.conf", kMoved);
    const QJsonObject data = json(diff({"--format", "json", older, newer}));
    const QJsonArray primitives = data["primitives"].toArray();
    // Fatal on purpose, because the next checks index the first element.
    ASSERT_EQ(primitives.size(), 1);
    // The maps differ in X alone, 1 against 4, so "moved" must be the only change listed.
    EXPECT_EQ(primitives[0].toObject()["changes"].toArray(), QJsonArray{"moved"});
    EXPECT_EQ(primitives[0].toObject()["old"].toObject()["x"].toInt(), 1);
    EXPECT_EQ(primitives[0].toObject()["new"].toObject()["x"].toInt(), 4);
    EXPECT_EQ(data["counts"].toObject()["changed"].toInt(), 1);

    // The output must begin with the newer map's path and ":2:"; rfind from position 0 can match
    // only at the start.
    const std::string lines = diff({"--format=lines", older, newer}).out;
    // Named as the platform writes paths, so that an editor there opens it.
    EXPECT_EQ(lines.rfind(QDir::toNativeSeparators(newer).toStdString() + ":2:", 0), 0u) << lines;
    EXPECT_NE(lines.find(": note: Изменён: Дверь, id A, тег DA.A (X:4,Y:1): перемещён"), std::string::npos) << lines;
}

TEST_F(MapcheckDiff, HtmlIsOneSelfContainedPageWithNewAndFixedFindings)
{
    // No object is common to the two maps. The pair tagged DA.F disappears and the pair tagged
    // DA.A appears, so the page must show one duplicate-tag finding as fixed, another as new, and
    // 2 added, 2 removed, 0 changed.
    const QString older = file("old.conf", mapXml(object({.tag = "DA.F", .id = "F1"}) + object({.tag = "DA.F", .id = "F2"})));
    const QString newer = file("new.conf", kTagTwice);
    const CliRun run = diff({"--format", "html", older, newer});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const std::string &page = run.out;
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    // Together with the src check this keeps the page free of anything loaded from elsewhere. It
    // covers the text as well: a map containing "http" would fail here.
    EXPECT_EQ(page.find("http"), std::string::npos);
    EXPECT_EQ(page.find(" src="), std::string::npos);
    EXPECT_NE(page.find("<td>новая</td><td>duplicate-tag</td>"), std::string::npos) << page;
    EXPECT_NE(page.find("<td>исправлена</td><td>duplicate-tag</td>"), std::string::npos) << page;
    EXPECT_NE(page.find("<h3>Root: добавлено 2, удалено 2, изменено 0</h3>"), std::string::npos) << page;
}

TEST_F(MapcheckDiff, OnlyNarrowsTheOutput)
{
    const QString older = file("old.conf", kClean);
    const QString newer = file("new.conf", kTagTwice);
    // Across the three cases each section is once the one kept and once the one that must be gone.
    const struct {
        const char *only;
        const char *kept;
        const char *left;
    } cases[] = {{"views", "views", "primitives"}, {"primitives", "primitives", "findings"},
                 {"findings", "findings", "views"}};
    for (const auto &c : cases) {
        const QJsonObject data = json(diff({"--format", "json", "--only", c.only, older, newer}));
        EXPECT_TRUE(data.contains(c.kept)) << c.only;
        EXPECT_FALSE(data.contains(c.left)) << c.only;
    }
    const std::string text = diff({"--only", "findings", older, newer}).out;
    EXPECT_EQ(text.find("Примитивы"), std::string::npos) << text;
    EXPECT_NE(text.find("Неточности"), std::string::npos) << text;
}

TEST_F(MapcheckDiff, StandardInputIsReadOnce)
{
    const QString older = file("old.conf", kClean);
    const QString newer = file("new.conf", kTagTwice);
    // The older map arrives through standard input in place of "-"; the status must be the same as
    // when both are files.
    const CliRun fromInput = diff({"--format", "json", "-", newer}, older);
    EXPECT_EQ(fromInput.exitCode, 1) << fromInput.err;
    EXPECT_EQ(json(fromInput)["old"].toString(), "<stdin>");
    // A second read of the stream would find it used up, so both sides must share one reading. The
    // map has a duplicate tag, yet compared with itself it has no new finding, hence 0.
    const CliRun twice = diff({"-", "-"}, newer);
    EXPECT_EQ(twice.exitCode, 0) << twice.err;
}

TEST_F(MapcheckDiff, BackupComparesWithTheNewestBackup)
{
    ASSERT_TRUE(QDir(dir_.path()).mkdir("backup"));
    file("backup/map_prefixed_tavel_240101120000.conf", kTagTwice);
    file("backup/map_prefixed_tavel_240102120000.conf", kTagTwice);
    // The one to be chosen: its number equals the previous name's, and the suffix _2 puts it
    // later. notes.conf must be passed over although it is written last.
    file("backup/map_prefixed_tavel_240102120000_2.conf", kClean);
    file("backup/notes.conf", kTagTwice);
    const QString map = file("map.conf", kMoved);
    // The map may follow as a separate argument or be the value of --backup itself; both must pick
    // the same backup.
    for (const QStringList &args : {QStringList{"--backup", "--format", "json", map}, QStringList{"--format=json", "--backup=" + map}}) {
        const CliRun run = diff(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(json(run)["old"].toString().endsWith("map_prefixed_tavel_240102120000_2.conf")) << run.out;
        EXPECT_EQ(json(run)["counts"].toObject()["changed"].toInt(), 1);
    }
}

// A clean-up leaves the map as it was in the backup; the comparison then shows the removed
// references as the fixed findings, and nothing else.
TEST_F(MapcheckDiff, BackupAfterACleanUpShowsTheRemovedReferences)
{
    const QString map = file("map.conf", mapXml(faultyReference() + object({.tag = "DA.A", .id = "A"})));
    // Run without --dry-run, so it changes the map and leaves a backup, which the diff below
    // needs.
    const CliRun cleanUp = runMapcheck({map});
    ASSERT_FALSE(QDir(dir_.path() + "/backup").isEmpty()) << cleanUp.err;
    const QJsonObject data = json(diff({"--backup", "--format", "json", map}));
    // The clean-up takes out references and no objects, so the primitives must compare as equal.
    EXPECT_EQ(data["primitives"].toArray().size(), 0) << data["primitives"].toArray().size();
    const QJsonArray findings = data["findings"].toArray();
    // Without this an empty list would skip the loop and the test would pass having checked
    // nothing.
    ASSERT_FALSE(findings.isEmpty());
    for (const auto &f : findings) {
        EXPECT_EQ(f.toObject()["state"].toString(), "fixed");
        EXPECT_EQ(f.toObject()["rule"].toString(), "repaired-view-reference");
    }
}

TEST_F(MapcheckDiff, ErrorsEndWithTwoNamingTheFileOnce)
{
    const QString clean = file("clean.conf", kClean);
    const QString missing = dir_.path() + "/missing.conf";
    const QString bare = file("bare.conf", kClean); // no backup folder beside it
    // "message" must appear somewhere in standard error, while "named" must appear exactly once.
    // For usage errors, "named" is a word of the message instead of a path.
    const struct {
        QStringList args;
        std::string message;
        std::string named;
    } cases[] = {
        {{clean, missing}, "Файл карты не найден", missing.toStdString()},
        {{missing, clean}, "Файл карты не найден", missing.toStdString()},
        {{"--backup", missing}, "Файл карты не найден", missing.toStdString()},
        {{"--backup", bare}, "no backup in", bare.toStdString()},
        {{clean, file("bad.conf", "<Configuration><Container>")}, "line", "bad.conf"},
        {{clean}, "two maps", "two maps"},
        {{"--only", "tags", clean, clean}, "--only", "tags"},
    };
    for (const auto &c : cases) {
        const CliRun run = diff(c.args);
        EXPECT_EQ(run.exitCode, 2) << run.err;
        // A failed comparison must leave standard output empty, so that nothing partial can be
        // taken for a result.
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(occurrences(run.err, c.named), 1u) << run.err;
    }
}

} // namespace
} // namespace mapanalyzer
