// The repairs as mapcheck performs them, and FixObjID followed by a run as the window does it.
#include "analysis/rules/DuplicateObjectIdRule.h"
#include "map/LocaleCollator.h"
#include "repair/ObjectIdRepair.h"
#include "session/AnalysisSession.h"
#include "support/RepairFixtures.h"
#include "support/TestMaps.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace mapanalyzer {
namespace {

using namespace test;
using Strings = std::vector<std::string>;

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// The identifiers of the Object elements of a saved map, letter case folded.
std::multiset<std::string> objectIds(const QByteArray &map)
{
    // The word boundary after Object keeps out longer names such as Objects, and the search for
    // the id stops at the first closing bracket. An id in single quotes or an object without one
    // yields no entry, so callers that need every object counted check the size too.
    static const QRegularExpression idOfObject(QStringLiteral(R"(<Object\b[^>]*?\bid="([^"]*)\")"));
    // A multiset keeps repeats, which a set would hide from allDistinct.
    std::multiset<std::string> ids;
    for (const QRegularExpressionMatch &m : idOfObject.globalMatch(QString::fromUtf8(map)))
        ids.insert(m.captured(1).toLower().toStdString());
    return ids;
}

// The set drops repeats, so the sizes agree only when there are none. Letter case is ignored only
// because objectIds has folded it already, and an empty collection passes as distinct.
bool allDistinct(const std::multiset<std::string> &ids)
{
    return std::set<std::string>(ids.begin(), ids.end()).size() == ids.size();
}

// ---------------------------------------------------------------------------------------------
// The clean-up from the command line

TEST(RepairCliCleanup, SavesWithABackupBesideTheMapUnlessDryRun)
{
    Installation inst;
    // The map lies outside the installation's settings folder, which tells a backup made beside
    // the map from one made in the installation.
    ASSERT_TRUE(QDir().mkpath(inst.path("elsewhere")));
    const QString map = inst.path("elsewhere/map.conf");
    // One faulty reference to be removed and one sound object beside it.
    const QByteArray original = QByteArray::fromStdString(
        mapXml(faultyReference("<AttachedView>x</AttachedView>") + object({.tag = "DA.A"})));
    putBytes(map, original);

    // Has to come before the real run, which removes the very fault that is counted here.
    const CliRun dry = runMapcheck({"--dry-run", map}, inst.bin());
    EXPECT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_TRUE(contains(dry.out, "\n  AttachedView - 1\n")) << dry.out;
    EXPECT_FALSE(contains(dry.out, "(исправлено)")) << dry.out;
    // Messages about saving go to the error stream; a dry run saves nothing and so has nothing to
    // say there.
    EXPECT_EQ(dry.err, "");
    EXPECT_EQ(fileBytes(map), original);
    EXPECT_FALSE(QFileInfo::exists(inst.backupFolder()));

    const CliRun repair = runMapcheck({map}, inst.bin());
    EXPECT_EQ(repair.exitCode, 0) << repair.err;
    // The same count as in the dry run, now with the mark that tells a repaired finding from one
    // merely listed.
    EXPECT_TRUE(contains(repair.out, "\n  AttachedView - 1 (исправлено)\n")) << repair.out;
    const QStringList backups = filesIn(inst.path("elsewhere/backup"));
    // Fatal, because the first entry is used to build the path below.
    ASSERT_EQ(backups.size(), 1);
    const QString backup = QFileInfo(inst.path("elsewhere/backup/" + backups.first())).absoluteFilePath();
    // The message gives absolute paths for both the map and the backup, whatever form the argument
    // had.
    EXPECT_TRUE(contains(repair.err, "saved the map " + QFileInfo(map).absoluteFilePath().toStdString()
                                         + "; backup: " + backup.toStdString() + "\n"))
        << repair.err;
    EXPECT_EQ(fileBytes(backup), original);
    EXPECT_FALSE(fileBytes(map).contains("Attached"));
    // Apart from the backup folder, which is not a file and so not in this list, the repair leaves
    // nothing behind, such as a temporary file.
    EXPECT_EQ(filesIn(inst.path("elsewhere")), QStringList{"map.conf"});
    EXPECT_FALSE(QFileInfo::exists(inst.backupFolder()));

    // Equal bytes would not show a rewrite with the same content. Taken after the repair and
    // compared after the next run, the file's identity does.
    const std::uint64_t identity = fileIdentity(map);
    const CliRun again = runMapcheck({map}, inst.bin());
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_TRUE(contains(again.out, "\n  AttachedView - 0\n")) << again.out;
    EXPECT_EQ(fileIdentity(map), identity);
}

TEST(RepairCliCleanup, MapOutsideTheUsualLayoutIsBackedUpBesideItself)
{
    // From deep/bin there is no ..\settings; the map's own folder is what counts. A file
    // where its backup folder belongs leaves the map unwritten: the run reports as an analysis.
    Installation inst;
    // The program is started from this folder, two levels below the installation's root, while the
    // map stays in its usual place.
    ASSERT_TRUE(QDir().mkpath(inst.path("deep/bin")));
    const QByteArray original = QByteArray::fromStdString(mapXml(faultyReference()));
    putBytes(inst.mapFile(), original);
    // A plain file under the folder's name makes it impossible to create the backup folder, and
    // without a backup the map must not be written.
    putBytes(inst.backupFolder(), "not a folder");

    const CliRun blocked = runMapcheck({inst.mapFile()}, inst.path("deep/bin"));
    // The failed repair does not turn into a failure of the run: the analysis is complete, and
    // only the error stream tells that the map was not changed.
    EXPECT_EQ(blocked.exitCode, 0) << blocked.err;
    EXPECT_FALSE(blocked.crashed);
    // The line ends right after the count, without the mark for repaired findings, because the
    // fault is still in the map.
    EXPECT_TRUE(contains(blocked.out, "\n  AttachedView - 1\n")) << blocked.out;
    EXPECT_TRUE(contains(blocked.err, inst.mapFile().toStdString())) << blocked.err;
    EXPECT_TRUE(contains(blocked.err, "settings/backup: Not a directory; the map was not changed")) << blocked.err;
    EXPECT_EQ(fileBytes(inst.mapFile()), original);

    // With the obstacle gone, the same command on the same map makes its backup, which shows that
    // nothing else had stood in the way.
    QFile::remove(inst.backupFolder());
    const CliRun run = runMapcheck({inst.mapFile()}, inst.path("deep/bin"));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(inst.backups().size(), 1);
    EXPECT_EQ(fileBytes(QDir(inst.backupFolder()).filePath(inst.backups().first())), original);
    // The folder the program starts from gets no settings folder of its own.
    EXPECT_FALSE(QFileInfo::exists(inst.path("deep/settings")));
}

// ---------------------------------------------------------------------------------------------
// FixObjID

// One object element per line, the identifier first, as the map's editor writes it. The short
// identifier 7 also occurs inside the lamp's type GUID.
const std::string kRepeatedIds = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Configuration>\n")
    + "<Container title=\"Root\" id=\"R\">\n"
    + "<Object id=\"A\" type=\"" + kDoor + "\"><Origin x=\"1\" y=\"1\"/><Tag>DA.1</Tag></Object>\n"
    + "<Object id=\"a\" type=\"" + kDoor + "\"><Origin x=\"2\" y=\"2\"/><Tag>DA.2</Tag></Object>\n"
    + "<Object id=\"A\" type=\"" + kDoor + "\"><Origin x=\"3\" y=\"3\"/><Tag>DA.3</Tag></Object>\n"
    + "<Object id=\"7\" type=\"" + kLamp + "\"><Origin x=\"4\" y=\"4\"/><Tag>DA.4</Tag></Object>\n"
    + "<Object id=\"7\" type=\"" + kLamp + "\"><Origin x=\"5\" y=\"5\"/><Tag>DA.5</Tag></Object>\n"
    + "</Container>\n</Configuration>\n";

// Output that is not a JSON object yields an empty one, whose values read as false and 0. A check
// for false therefore proves little unless another value from the same report is checked as well.
QJsonObject jsonReport(const CliRun &cli)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(cli.out)).object();
}

TEST(RepairCliFixIds, LeavesNoRepeatedIdentifierAndWritesOnlyWhenNeeded)
{
    QTemporaryDir dir;
    const QString map = QString::fromStdString(writeFile(dir, "map.conf", kRepeatedIds));

    const CliRun before = runMapcheck({"--dry-run", "--format", "json", map});
    // The exit code is 1 while repeated ids are in the map; after the repair below the same map
    // ends with 0.
    EXPECT_EQ(before.exitCode, 1) << before.err;
    EXPECT_TRUE(jsonReport(before).value("fixObjId").toBool()) << before.out;

    const CliRun dry = runMapcheck({"--fix-ids", "--dry-run", map});
    EXPECT_EQ(dry.exitCode, 1) << dry.err;
    EXPECT_TRUE(contains(dry.err, map.toStdString() + ": would replace 3 object identifier(s); the file was not changed\n"
                                      "  line 5: id \"a\", would get "))
        << dry.err;
    EXPECT_TRUE(contains(dry.err, "\n  line 6: id \"A\", would get ")) << dry.err;
    EXPECT_TRUE(contains(dry.err, "\n  line 8: id \"7\", would get ")) << dry.err;
    EXPECT_EQ(fileBytes(map), QByteArray::fromStdString(kRepeatedIds));
    EXPECT_EQ(filesIn(dir.path()), QStringList{"map.conf"});

    // One command repairs and then analyses, so the report already describes the repaired map.
    const CliRun fixed = runMapcheck({"--fix-ids", "--format", "json", map});
    EXPECT_EQ(fixed.exitCode, 0) << fixed.err << fixed.out;
    EXPECT_TRUE(contains(fixed.err, map.toStdString() + ": replaced 3 object identifier(s); backup: ")) << fixed.err;
    EXPECT_EQ(filesIn(dir.filePath("backup")).size(), 1);
    EXPECT_FALSE(jsonReport(fixed).value("fixObjId").toBool()) << fixed.out;
    // Five objects went in and five are still counted. This also shows that the report was parsed
    // and that the false above is not merely a missing value.
    EXPECT_EQ(jsonReport(fixed).value("primitives").toInt(), 5);
    const QByteArray repaired = fileBytes(map);
    const std::multiset<std::string> ids = objectIds(repaired);
    EXPECT_EQ(ids.size(), 5u);
    EXPECT_TRUE(allDistinct(ids)) << repaired.toStdString();
    // One object keeps the id A, folded to lower case here; the other two that shared it were
    // given new ones.
    EXPECT_EQ(ids.count("a"), 1u);
    EXPECT_EQ(ids.count("7"), 1u);
    // The short id 7 is also part of this type GUID. Replacing the text wherever it occurs,
    // instead of only in the id attribute, would lower the count.
    EXPECT_EQ(repaired.count(kLamp), 2) << "a type GUID was rewritten";
    EXPECT_EQ(repaired.count('\r'), 0) << "line ends changed";

    // Taken between the two runs, so that a second write would show even if it produced the same
    // bytes.
    const std::uint64_t identity = fileIdentity(map);
    const CliRun again = runMapcheck({"--fix-ids", map});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_TRUE(contains(again.err, "replaced 0 object identifier(s); the file was not changed")) << again.err;
    EXPECT_EQ(fileIdentity(map), identity);
    EXPECT_EQ(fileBytes(map), repaired);
}

TEST(RepairCliFixIds, UnreadableMapEndsWithExitTwo)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing.conf");
    const CliRun cli = runMapcheck({"--fix-ids", missing});
    EXPECT_EQ(cli.exitCode, 2);
    // A map that cannot be read yields no report at all, not an empty one.
    EXPECT_EQ(cli.out, "");
    EXPECT_TRUE(contains(cli.err, missing.toStdString())) << cli.err;
    // The failed repair must not leave a new file under the missing name.
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// Two names of one file make one repair: one backup, one account, and the second name skipped.
// Run twice, FixObjID would hand out two sets of GUIDs and one run's write would lose.
TEST(RepairCliFixIds, AFileNamedTwiceIsRepairedOnce)
{
    // Each case holds the options that select one repair and the start of the message it prints,
    // so both repairs go through the same checks.
    struct Case {
        const char *what;
        std::string map;
        QStringList options;
        const char *account;
    } cases[] = {
        {"FixObjID", kRepeatedIds, {"--fix-ids"}, "mapcheck: map.conf: replaced 3 object identifier(s); backup: "},
        {"the clean-up", mapXml(faultyReference()), {}, "mapcheck: map.conf: removed 1 faulty view reference(s)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        writeFile(dir, "map.conf", c.map);
        // Both names are relative to the working folder and differ only in their spelling, so
        // comparing the arguments as text would not reveal that they are one file.
        const CliRun run = runMapcheck(c.options + QStringList{"map.conf", "./map.conf"}, dir.path());
        // Either 0 or 1 will do, since findings that remain in the map are not the subject here; 2
        // would mean that a map could not be processed.
        EXPECT_LT(run.exitCode, 2) << run.err;
        EXPECT_TRUE(run.err.starts_with(c.account)) << run.err;
        // The first message is known to stand at position 0, so a search from position 1 finds
        // only a second one.
        EXPECT_EQ(run.err.find(c.account, 1), std::string::npos) << run.err;
        // The skipped name is reported last, and the message points back to the name under which
        // the file was handled.
        EXPECT_TRUE(run.err.ends_with("\nmapcheck: ./map.conf: the same file as map.conf; skipped\n")) << run.err;
        EXPECT_EQ(filesIn(dir.filePath("backup")).size(), 1);
        EXPECT_TRUE(allDistinct(objectIds(fileBytes(dir.filePath("map.conf")))));
    }
}

// The 1-based line of each "  line N: ..., now GUID" account line, by the GUID it gives.
std::vector<std::pair<int, std::string>> accountedLines(const std::string &err)
{
    // The old id is written as the map holds it, line ends and all.
    static const QRegularExpression given(QStringLiteral(R"(^  line (\d+): [\s\S]*?, now ([0-9A-F-]{36})$)"),
                                          QRegularExpression::MultilineOption);
    std::vector<std::pair<int, std::string>> lines;
    // Lines about ids that come from an entity contain no ", now" and follow those of the replaced
    // ids, so the lazy part cannot run from one of them into a later entry.
    for (const QRegularExpressionMatch &m : given.globalMatch(QString::fromStdString(err)))
        lines.emplace_back(m.captured(1).toInt(), m.captured(2).toStdString());
    return lines;
}

// The line the text stands on in the file; 0 when it is not there.
int lineOfText(const QByteArray &file, const std::string &text)
{
    const qsizetype at = file.indexOf(QByteArray::fromStdString(text));
    return at < 0 ? 0 : static_cast<int>(file.left(at).count('\n')) + 1;
}

// FixObjID runs first and the run's clean-up then cuts faulty references out of the map it
// wrote: the account gives the lines of the map as it is saved at the end. A replaced value
// that spans lines takes them with it; a cut in the middle of a line moves no line.
TEST(RepairCliFixIds, AccountGivesTheLinesOfTheSavedMap)
{
    // Tag and position both follow from x, so the doors differ in everything but the ids given to
    // them.
    const auto door = [](const char *id, int x) { return object({.tag = "DA." + std::to_string(x), .x = x, .y = 1, .id = id}); };
    // The faulty object at the top spans four lines, and cutting it moves all doors up. The id
    // written as B, line end, C is repeated, and replacing the second one takes a line out before
    // the doors that follow. The later faulty reference shares its line with a door. Four ids are
    // replaced: the second A, the second of the two-line ids, the A of door 5 and the a of door 6.
    const std::string beforeAndAround = mapXml(
        "\n<Object type=\"" + std::string(kAttachedKind) + "\" id=\"X\">\n  <Attached>bad</Attached>\n  <Tag>DA.0</Tag>\n</Object>\n"
        + door("A", 1) + "\n" + door("A", 2) + "\n" + door("B\nC", 3) + "\n" + door("B\nC", 4) + "\n"
        + faultyReference() + door("A", 5) + "\n" + door("a", 6) + "\n");
    const struct {
        const char *name;
        QByteArray map;
        int replaced;
    } cases[] = {
        {"the sample", fileBytes(QStringLiteral(MAPANALYZER_SAMPLES "/settings/map.conf")), 1},
        {"cuts before, between and beside the repeats", QByteArray::fromStdString(beforeAndAround), 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        putBytes(dir.filePath("map.conf"), c.map);
        const CliRun run = runMapcheck({"--fix-ids", "map.conf"}, dir.path());
        EXPECT_LT(run.exitCode, 2) << run.err;
        // Fatal, because only a clean-up that really cut something after the ids were replaced can
        // move the lines.
        ASSERT_TRUE(contains(run.err, " faulty view reference(s) and saved the map ")) << run.err;
        const auto lines = accountedLines(run.err);
        EXPECT_EQ(lines.size(), static_cast<std::size_t>(c.replaced)) << run.err;
        const QByteArray saved = fileBytes(dir.filePath("map.conf"));
        // The account is checked against the saved file itself: each new identifier is searched
        // there and has to stand on the line given for it.
        for (const auto &[line, guid] : lines)
            EXPECT_EQ(line, lineOfText(saved, guid)) << guid << "\n" << run.err;
    }
}

// An entity's text is the same at every reference: its objects' ids are not the map's to
// change. They are named with the line of the reference, and the reason.
TEST(RepairCliFixIds, IdsFromAnEntityAreNamedWithTheReason)
{
    const std::string door = kDoor;
    const auto map = [&](const std::string &body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE Configuration [\n"
               "<!ENTITY door '<Object id=\"A\" type=\"" + door + "\"><Origin x=\"1\" y=\"1\"/><Tag>DA.1</Tag></Object>'>\n"
               "<!ENTITY bare '<Object type=\"" + door + "\"><Origin x=\"2\" y=\"2\"/><Tag>DA.2</Tag></Object>'>\n"
               "<!ENTITY pair '&door;<Object id=\"P\" type=\"" + door + "\"><Origin x=\"3\" y=\"3\"/><Tag>DA.3</Tag></Object>'>\n"
               "]>\n<Configuration>\n<Container title=\"Root\" id=\"R\">\n" + body + "</Container>\n</Configuration>\n";
    };
    const std::string cannot = " comes from an entity of the map's DTD and cannot be changed here\n";
    const struct {
        const char *name;
        std::string body;
        std::string account; // after "mapcheck: map.conf: "
    } cases[] = {
        {"two references on one line", "&door;&door;\n",
         "replaced 0 object identifier(s); the file was not changed\n  line 9: id \"A\"" + cannot},
        {"references on two lines", "&door;\n&door;\n",
         "replaced 0 object identifier(s); the file was not changed\n  line 10: id \"A\"" + cannot},
        {"the map's own object repeats an entity's", "&door;\n" + object({.tag = "DA.9", .id = "a"}) + "\n",
         "replaced 0 object identifier(s); the file was not changed\n  line 9: id \"A\"" + cannot},
        {"an entity's object without an id", "&bare;\n",
         "replaced 0 object identifier(s); the file was not changed\n"
         "  line 9: no id, comes from an entity of the map's DTD and cannot be given one here\n"},
        {"an entity within an entity", "&pair;\n&pair;\n",
         "replaced 0 object identifier(s); the file was not changed\n  line 10: id \"A\"" + cannot
             + "  line 10: id \"P\"" + cannot},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const std::string before = map(c.body);
        writeFile(dir, "map.conf", before);
        const CliRun run = runMapcheck({"--fix-ids", "map.conf"}, dir.path());
        EXPECT_LT(run.exitCode, 2) << run.err;
        // Compares the whole error stream, so a further message or a second entry for the same
        // object would fail.
        EXPECT_EQ(run.err, "mapcheck: map.conf: " + c.account);
        EXPECT_EQ(fileBytes(dir.filePath("map.conf")).toStdString(), before);
    }

    // Beside ids it can change: those are replaced and counted, the entity's named after them.
    QTemporaryDir dir;
    writeFile(dir, "map.conf", map("&door;&door;\n" + object({.tag = "DA.7", .id = "B"}) + "\n"
                                   + object({.tag = "DA.8", .id = "b"}) + "\n"));
    const CliRun run = runMapcheck({"--fix-ids", "map.conf"}, dir.path());
    // The repeated A from the entity remains in the map, so the run still ends with 1 although one
    // id was replaced.
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_TRUE(contains(run.err, "mapcheck: map.conf: replaced 1 object identifier(s); backup: ")) << run.err;
    const auto lines = accountedLines(run.err);
    // Fatal, because the first entry is read in the lines that follow.
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_EQ(lines[0].first, 11);
    // Entries for replaced ids come first, and the one for the entity's id ends the output
    // although its line, 9, is the lower number.
    EXPECT_TRUE(run.err.ends_with(", now " + lines[0].second + "\n  line 9: id \"A\"" + cannot)) << run.err;
}

TEST(RepairFixIdsSession, MapSavedByTheCleanUpIsReadyForFixObjId)
{
    // The whole map on one line, saved by the clean-up one element per line: FixObjID
    // repairs every repeat either way.
    const std::string oneLine = "<Configuration><Container title=\"Root\" id=\"R\">"
        "<Object id=\"X\" type=\"" + std::string(kAttachedKind) + "\"><Attached>v</Attached></Object>"
        "<Object id=\"D\" type=\"" + kDoor + "\"><Origin x=\"1\" y=\"1\"/><Tag>DA.1</Tag></Object>"
        "<Object id=\"D\" type=\"" + kDoor + "\"><Origin x=\"2\" y=\"2\"/><Tag>DA.2</Tag></Object>"
        "<Object id=\"d\" type=\"" + kDoor + "\"><Origin x=\"3\" y=\"3\"/><Tag>DA.3</Tag></Object>"
        "</Container></Configuration>";
    Installation inst;
    putBytes(inst.mapFile(), QByteArray::fromStdString(oneLine));
    const std::string map = inst.mapFile().toStdString();
    RunOptions options;
    // Directs the backups of the session's own clean-up to the installation's folder.
    options.backupFolder = inst.backupFolder().toStdString();
    // The same session serves both runs, as it does in the window, so the second result also shows
    // that nothing of the first is carried over.
    AnalysisSession session(options);
    const LocaleCollator collator;

    const RunResult first = session.run(map); // the window's run, then its FixObjID
    ASSERT_TRUE(first.completed()) << first.error;
    // Fatal, because the test is about a map that the clean-up has just saved in its own layout;
    // without that write the repair would meet the single line again.
    ASSERT_TRUE(first.repairsWritten);
    EXPECT_TRUE(first.fixObjIdEnabled);
    // Three objects share D when letter case is ignored, and the first keeps it.
    EXPECT_EQ(fixObjectIds(map, collator).replaced, 2);
    const RunResult second = session.run(map);
    ASSERT_TRUE(second.completed()) << second.error;
    EXPECT_FALSE(second.fixObjIdEnabled);
    EXPECT_EQ(second.findingTotals[&kDuplicateObjectIdRule], 0);
    // The repair changes ids only, so the number of objects is the same before and after it.
    EXPECT_EQ(second.primitives, first.primitives);
    EXPECT_TRUE(allDistinct(objectIds(fileBytes(inst.mapFile()))));
}

// ---------------------------------------------------------------------------------------------
// The signal index from the command line

TEST(RepairCliSignals, RowsGroupedBySignalAsCsvAndJson)
{
    Installation inst;
    // The signals contain a comma and quotation marks, so the CSV has something to quote. The same
    // signal occurs first in the document and again inside a nested view, with objects without a
    // signal in between.
    const std::string body = object({.tag = "S,1"}) + object({.type = kLamp, .tag = "Say \"hi\""})
        + object({.type = kStatus}) + faultyReference() + view("Этаж, 2", "f", object({.tag = "S,1"}));
    const QByteArray original = QByteArray::fromStdString(mapXml(body));
    putBytes(inst.mapFile(), original);
    const std::string door = kDoor, lamp = kLamp, status = kStatus, attached = kAttachedKind;

    struct Row {
        std::string signal, type, typeName, view;
    };
    // Both rows of S,1 stand together although their objects are far apart in the map, and the
    // rows without a signal come last. The faulty reference is listed too, with its type but no
    // type name.
    const std::vector<Row> expected{
        {"S,1", door, "Дверь", "Root"},
        {"S,1", door, "Дверь", "Root : Этаж, 2"},
        {"Say \"hi\"", lamp, "Упр1.(Лампа)", "Root"},
        {"", status, "Статус", "Root"},
        {"", attached, "", "Root"},
    };

    // No map is named here, so the program finds the installation's own from the folder it starts
    // in. The JSON run below names the same file and has to give the same rows.
    const CliRun csv = runMapcheck({"--signals"}, inst.bin());
    EXPECT_EQ(csv.exitCode, 0) << csv.err;
    // Only fields with a comma or a quotation mark are quoted, and a quotation mark inside is
    // doubled. Missing values stay empty between their commas, so every row keeps four fields.
    EXPECT_EQ(csv.out, "signal,type,type name,view\n"
                       "\"S,1\"," + door + ",Дверь,Root\n"
                       "\"S,1\"," + door + ",Дверь,\"Root : Этаж, 2\"\n"
                       "\"Say \"\"hi\"\"\"," + lamp + ",Упр1.(Лампа),Root\n"
                       "," + status + ",Статус,Root\n"
                       "," + attached + ",,Root\n");

    const CliRun json = runMapcheck({"--signals", "--format", "json", inst.mapFile()}, inst.bin());
    EXPECT_EQ(json.exitCode, 0) << json.err;
    QJsonParseError error;
    const QJsonArray rows = QJsonDocument::fromJson(QByteArray::fromStdString(json.out), &error).array();
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json.out;
    // Fatal, because the loop uses the row number as an index into the expected rows.
    ASSERT_EQ(rows.size(), static_cast<qsizetype>(expected.size())) << json.out;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QJsonObject row = rows[i].toObject();
        const Row &want = expected[static_cast<std::size_t>(i)];
        // Exactly the four keys read below; a further one would otherwise go unnoticed.
        EXPECT_EQ(row.size(), 4);
        EXPECT_EQ(row.value("signal").toString().toStdString(), want.signal) << i;
        EXPECT_EQ(row.value("type").toString().toStdString(), want.type) << i;
        EXPECT_EQ(row.value("typeName").toString().toStdString(), want.typeName) << i;
        EXPECT_EQ(row.value("view").toString().toStdString(), want.view) << i;
    }

    // Listing the signals is no run: the faulty reference stays where it is.
    EXPECT_EQ(fileBytes(inst.mapFile()), original);
    EXPECT_FALSE(QFileInfo::exists(inst.backupFolder()));
}

} // namespace
} // namespace mapanalyzer
