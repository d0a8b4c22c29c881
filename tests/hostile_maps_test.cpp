// Hostile and broken map files: whatever the file holds, a run ends with a clear error or a
// correct report, never a crash, a hang or a changed map.
#include "session/AnalysisSession.h"
#include "analysis/MapWalker.h"
#include "mapgen/MapGenerator.h"
#include "support/RepairFixtures.h"
#include "support/TestMaps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace mapanalyzer {
namespace {

using namespace test;
using Strings = std::vector<std::string>;
using Outcome = RunResult::Outcome;

// Gives empty bytes when the path cannot be opened, as with a directory, so comparing before and
// after a run works for that case too.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool anyLineHolds(const Strings &lines, std::string_view part)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string &line) { return line.find(part) != std::string::npos; });
}

struct RunSeen {
    RunResult result;
    Strings lines; // the report tree
    Strings log;   // the hidden log lines of the run
};

// The session ends with this call, so the result, the tree's lines and the log lines are taken out
// of it first.
RunSeen runOn(const std::string &path, const RunOptions &options)
{
    AnalysisSession session(options);
    RunSeen seen;
    seen.result = session.run(path);
    seen.lines = treeLines(seen.result.tree);
    const Strings &log = session.log().lines();
    // The run's own lines start at firstLogLine. The cast is there because iterator arithmetic
    // takes a signed offset.
    seen.log.assign(log.begin() + static_cast<std::ptrdiff_t>(seen.result.firstLogLine), log.end());
    return seen;
}

// ---- Maps built on demand: some are megabytes, and the table is made in every test process.

std::string nestedViews(int depth)
{
    std::string xml = "<Configuration><Container title=\"r\">";
    // A level takes 33 characters, 21 to open and 12 to close, so 40 per level holds the whole
    // text without regrowth at the depth used here.
    xml.reserve(static_cast<std::size_t>(depth) * 40);
    for (int i = 0; i < depth; ++i)
        xml += "<Container title=\"v\">";
    xml += object({.tag = "DA.Deep"});
    for (int i = 0; i < depth; ++i)
        xml += "</Container>";
    return xml + "</Container></Configuration>";
}

// Each object inside the one before, each with its own tag and spot.
std::string nestedObjects(int depth)
{
    std::string xml = "<Configuration><Container title=\"r\">";
    xml.reserve(static_cast<std::size_t>(depth) * 120);
    for (int i = 0; i < depth; ++i) {
        // The number makes id, X and tag differ between objects: o7, 7 and DA.T7 for i = 7.
        // Nothing is shared, so the case can expect a clean report.
        const std::string n = std::to_string(i);
        xml += "<Object type=\"" + std::string(kDoor) + "\" id=\"o" + n + "\"><Origin x=\"" + n
            + "\" y=\"1\"/><Tag>DA.T" + n + "</Tag>";
    }
    for (int i = 0; i < depth; ++i)
        xml += "</Object>";
    return xml + "</Container></Configuration>";
}

// Written escaped in the file, so both ends show in the report.
const std::string &longTitle()
{
    // Built on first use and kept, so the map and the check read the same string. The angle
    // brackets take four characters, which leaves 999,996 x's for a length of 1,000,000.
    static const std::string title = "<<" + std::string(1'000'000 - 4, 'x') + ">>";
    return title;
}

// Each of the nine numbered entities holds ten references to the one before, so lol1 stands for 10
// copies of the three-letter text and lol9 for 10^9 copies, about 3 GB written out. The run must
// end with an error instead.
std::string billionLaughs()
{
    std::string doctype = "<!DOCTYPE Configuration [\n<!ENTITY lol \"lol\">\n";
    for (int i = 1; i <= 9; ++i) {
        std::string previous = i == 1 ? "&lol;" : "&lol" + std::to_string(i - 1) + ";";
        std::string value;
        for (int k = 0; k < 10; ++k)
            value += previous;
        doctype += "<!ENTITY lol" + std::to_string(i) + " \"" + value + "\">\n";
    }
    doctype += "]>\n";
    // Two objects with one id: the report lists their view and tag.
    const std::string laugh = "<Object type=\"" + std::string(kDoor) + "\" id=\"L\"><Tag>&lol9;</Tag></Object>";
    return "<?xml version=\"1.0\"?>\n" + doctype + "<Configuration><Container title=\"&lol9;\">" + laugh + laugh
        + "</Container></Configuration>\n";
}

// Written to a file beside the map; the case checks that this text turns up in neither the report,
// the log nor the error.
constexpr const char *kSecret = "TOP-SECRET-5e1c0a";

// Points to the neighbouring file in three ways: by relative name, by absolute file URL, and by a
// parameter entity that is used inside the DOCTYPE, before any element.
std::string externalEntity(const QTemporaryDir &dir)
{
    const std::string secretPath = writeFile(dir, "secret.txt", kSecret);
    return writeFile(dir, "map.conf", "<?xml version=\"1.0\"?>\n<!DOCTYPE Configuration [\n"
           "<!ENTITY near SYSTEM \"secret.txt\">\n<!ENTITY far SYSTEM \"file://"
        + secretPath + "\">\n<!ENTITY % param SYSTEM \"secret.txt\">\n%param;\n]>\n"
        + "<Configuration><Container title=\"&near;\"><Object type=\"" + kDoor + "\"><Tag>&near;</Tag></Object>"
        + "<Object type=\"" + kDoor + "\"><Tag>&far;</Tag></Object></Container></Configuration>\n");
}

std::string utf16Map(bool oddLength)
{
    const std::string xml = mapXml(object({.tag = "DA.A"}));
    // FF FE is the byte order mark of little-endian UTF-16. Putting a zero byte after each
    // character is right only for ASCII text.
    std::string bytes = "\xFF\xFE";
    for (char c : xml) {
        bytes += c;
        bytes += '\0';
    }
    // The extra byte is half of a UTF-16 unit, which makes the length odd.
    return oddLength ? bytes + "<" : bytes;
}

// ---- The table

struct HostileCase {
    std::string name;
    // Puts the map into the folder and gives its path.
    std::function<std::string(const QTemporaryDir &)> make;
    Outcome outcome;
    // Searched for as a substring, so an empty text accepts any message; not looked at when the
    // row expects a completed run.
    std::string error;                                 // part of a failed run's message
    std::function<void(const RunSeen &)> alsoCheck{};  // more about the report
};

// Turns a function that makes the map's bytes into one that writes them to map.conf. The bytes are
// made when the row's test runs, so building the table does not build the large maps. The function
// is captured by value because the parameter is gone by then.
std::function<std::string(const QTemporaryDir &)> mapFile(std::function<std::string()> bytes)
{
    return [bytes](const QTemporaryDir &dir) { return writeFile(dir, "map.conf", bytes()); };
}

// The bytes FF and FE never occur in valid UTF-8.
const std::string kDuplicatedTag = "DA.\xFF\xFE.Bad";

// Texts with zero bytes are built with an explicit length, 16 for the binary header and 6 for the
// tag, as a string made from a plain literal would end at the first zero.
const std::vector<HostileCase> kCases = {
    {"views nested 100000 deep", mapFile([] { return nestedViews(100'000); }), Outcome::Failed,
     "nested more than " + std::to_string(kMaxViewDepth) + " levels deep"},
    {"objects nested 100000 deep", mapFile([] { return nestedObjects(100'000); }), Outcome::Completed, "",
     [](const RunSeen &seen) {
         // The limit on view depth does not apply to objects, so all of them must be counted.
         EXPECT_EQ(seen.result.primitives, 100000u);
         EXPECT_TRUE(seen.result.clean());
     }},
    {"attribute of 1000000 characters",
     mapFile([] { return mapXml(object({}), longTitle()); }),
     Outcome::Completed, "",
     [](const RunSeen &seen) {
         // The view holds an untagged primitive, so its name is listed in full.
         EXPECT_TRUE(anyLineHolds(seen.lines, longTitle()));
     }},
    {"not XML", mapFile([] { return "This is a map file, honestly.\r\n"; }), Outcome::Failed, "XML error at line 1"},
    {"truncated",
     mapFile([] {
         // Cutting at half the length leaves Configuration without its closing tag.
         const std::string whole = mapXml(object({.tag = "DA.A"}) + object({.tag = "DA.B"}));
         return whole.substr(0, whole.size() / 2);
     }),
     Outcome::Failed, "XML error"},
    {"empty", mapFile([] { return ""; }), Outcome::Failed, ""},
    {"binary", mapFile([] { return std::string("\x7F" "ELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\xFF\xFE\xFD", 16) + "<Configuration/>"; }),
     Outcome::Failed, ""},
    {"NUL byte inside the map",
     mapFile([] { return mapXml(object({.tag = std::string("DA.A\0B", 6)})); }), Outcome::Failed, "XML error"},
    {"a directory",
     [](const QTemporaryDir &dir) {
         // The path exists but is a folder, which must give the same outcome as no map at all.
         EXPECT_TRUE(QDir(dir.path()).mkdir("map.conf"));
         return dir.filePath("map.conf").toStdString();
     },
     Outcome::MapNotFound, "Файл карты не найден"},
    {"internal entities (billion laughs)", mapFile(billionLaughs), Outcome::Failed, "XML error at line 14, column"},
    {"external entities", externalEntity, Outcome::Failed, "XML error at line",
     [](const RunSeen &seen) {
         // Never read: the run ends at the first reference, and nothing of the file shows.
         EXPECT_FALSE(anyLineHolds(seen.lines, kSecret));
         EXPECT_FALSE(anyLineHolds(seen.log, kSecret));
         EXPECT_EQ(seen.result.error.find(kSecret), std::string::npos);
     }},
    {"invalid UTF-8 in a UTF-8 file",
     mapFile([] {
         const Obj bad{.tag = kDuplicatedTag, .id = "same"};
         return mapXml(object(bad) + object(bad));
     }),
     Outcome::Failed, "XML error at line 2, column"},
    {"UTF-16 map", mapFile([] { return utf16Map(false); }), Outcome::Completed, "",
     [](const RunSeen &seen) { EXPECT_EQ(seen.result.primitives, 1u); }},
    {"UTF-16 with an odd length", mapFile([] { return utf16Map(true); }), Outcome::Failed, "odd number of bytes"},
    {"root not Configuration", mapFile([] { return "<Config><Container title=\"r\"/></Config>"; }), Outcome::Failed,
     "Interface not supported"},
    {"root Configuration in other letter case", mapFile([] { return "<configuration><Container/></configuration>"; }),
     Outcome::Failed, "Interface not supported"},
    {"declaration after other text",
     mapFile([] { return "\n<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<Configuration><Container/></Configuration>"; }),
     Outcome::Failed, "XML error at line 2, column 1: XML or text declaration not at start of entity"},
};

void PrintTo(const HostileCase &c, std::ostream *out) { *out << c.name; }

class HostileMap : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileMap, EndsWithAClearErrorOrACorrectReport)
{
    const HostileCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = c.make(dir);
    const QByteArray before = readAll(QString::fromStdString(path));

    // The backup folder does not exist yet, so finding it after the run would mean that a backup
    // was made.
    const RunSeen seen = runOn(path, {.backupFolder = dir.filePath("backup").toStdString()});

    EXPECT_EQ(seen.result.outcome, c.outcome) << seen.result.error;
    if (c.outcome != Outcome::Completed)
        EXPECT_NE(seen.result.error.find(c.error), std::string::npos) << seen.result.error;
    if (c.outcome == Outcome::Failed)
        EXPECT_TRUE(seen.result.error.starts_with(path + ": ")) << "the message names the file: " << seen.result.error;
    // The extra checks suppose the expected outcome, so after a different one, already reported
    // above, they are skipped.
    if (c.alsoCheck && seen.result.outcome == c.outcome)
        c.alsoCheck(seen);
    EXPECT_EQ(readAll(QString::fromStdString(path)), before) << "the map file changed";
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("backup"))) << "nothing was repaired, so nothing is backed up";
}

INSTANTIATE_TEST_SUITE_P(Maps, HostileMap, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<HostileCase> &info) { return caseName(info.param.name); });

// ---- A map that changes or disappears while it is read

// Rewrites, truncates, fills with NUL bytes and removes the map file in place, over and over,
// until stopped. Every state it leaves the file in is the whole map (kept for a moment, so that
// some runs see it), part of it or none; NUL bytes end the XML text, so no mix of states can
// read as another complete map.
class MapVandal {
public:
    MapVandal(QString path, QByteArray map) : path_(std::move(path)), map_(std::move(map)) {}
    // Joins the thread even when a test leaves early; destroying a std::thread that is still
    // joinable ends the process.
    ~MapVandal() { stop(); }

    void start()
    {
        // The steps repeat in a cycle of four: whole map, first half, zero bytes, file removed.
        // Start an object once: assigning to a running std::thread ends the process, and stop_
        // stays set after stop().
        thread_ = std::thread([this] {
            for (unsigned step = 0; !stop_; ++step)
                damage(step % 4);
        });
    }
    // Can be called again, as the destructor does after a test has stopped the thread: the join is
    // then skipped.
    void stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }

private:
    void damage(unsigned kind)
    {
        if (kind == 3) {
            QFile::remove(path_);
            return;
        }
        // Opening creates the file again after a removal and empties it otherwise; a failed open
        // just skips the step.
        QFile file(path_);
        if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate))
            return;
        if (kind == 0) {
            // Writes blocks of 65,536 bytes and looks at stop_ between them, so stop() need not
            // wait for the whole map. 150,000 bytes would go out as 65,536, 65,536 and 18,928.
            for (qsizetype at = 0; at < map_.size() && !stop_; at += 1 << 16)
                file.write(map_.constData() + at, std::min<qsizetype>(1 << 16, map_.size() - at));
            // Closing writes out what QFile still buffers, so the file is complete during the
            // pause.
            file.close();
            std::this_thread::sleep_for(std::chrono::milliseconds(60)); // whole for a moment
        } else if (kind == 1) {
            file.write(map_);
            file.resize(map_.size() / 2);
        } else {
            file.write(QByteArray(4096, '\0'));
        }
    }

    QString path_;
    QByteArray map_;
    // Atomic because stop() sets it on the test's thread while the worker reads it.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

std::string generatedMap()
{
    mapgen::MapGenParams params;
    params.seed = 6;
    params.primitives = 20'000;
    params.views = 40;
    params.scripts = 50;
    return mapgen::generateMap(params);
}

TEST(HostileMapChanges, RunsWhileTheFileChangesEndCleanly)
{
    // Declared before the vandal and so destroyed after it: the thread has ended when the folder
    // is removed.
    QTemporaryDir dir;
    const std::string map = generatedMap();
    const std::string path = writeFile(dir, "map.conf", map);
    // With repairs off, the runs do not write to the file that the other thread is changing.
    const RunOptions analyseOnly{.writeRepairs = false};
    const RunSeen reference = runOn(path, analyseOnly);
    ASSERT_TRUE(reference.result.completed()) << reference.result.error;

    MapVandal vandal(QString::fromStdString(path), QByteArray::fromStdString(map));
    vandal.start();
    int completed = 0;
    for (int i = 0; i < 15; ++i) {
        const RunSeen seen = runOn(path, analyseOnly);
        if (seen.result.completed()) {
            ++completed;
            EXPECT_EQ(seen.lines, reference.lines) << "a completed run must report the whole map";
        } else {
            // Besides a message that starts with the path, a map not found is accepted, because
            // one step in four removes the file.
            EXPECT_TRUE(seen.result.error.starts_with(path + ": ") || seen.result.outcome == Outcome::MapNotFound)
                << seen.result.error;
        }
    }
    vandal.stop();
    // How many runs meet the whole map depends on timing, so the number is recorded and not
    // required to reach a minimum.
    RecordProperty("completed_runs", completed);
}

TEST(HostileMapChanges, MapcheckWhileTheFileChangesEndsCleanly)
{
    QTemporaryDir dir;
    const std::string map = generatedMap();
    const QString path = QString::fromStdString(writeFile(dir, "map.conf", map));
    const QStringList args{"--dry-run", path};
    const CliRun reference = runMapcheck(args);
    ASSERT_FALSE(reference.crashed);
    // Codes 0 and 1 both stand for a finished run and 2 for an error, so the reference has to be
    // below 2.
    ASSERT_LT(reference.exitCode, 2) << reference.err;

    MapVandal vandal(path, QByteArray::fromStdString(map));
    vandal.start();
    int completed = 0;
    for (int i = 0; i < 4; ++i) {
        const CliRun cli = runMapcheck(args);
        EXPECT_FALSE(cli.crashed) << cli.err;
        completed += cli.exitCode < 2;
        // On an error the output must stay empty and the message go to the error stream. A code
        // above 2 takes the other branch and fails there, since the reference is below 2.
        if (cli.exitCode == 2) {
            EXPECT_TRUE(cli.out.empty());
            EXPECT_FALSE(cli.err.empty());
        } else {
            EXPECT_EQ(cli.exitCode, reference.exitCode);
            EXPECT_EQ(cli.out, reference.out) << "a completed run must report the whole map";
        }
    }
    vandal.stop();
    RecordProperty("completed_runs", completed);
}

} // namespace
} // namespace mapanalyzer
