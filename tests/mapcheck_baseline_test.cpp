// Findings located in the map file and a baseline used across edits, through mapcheck.
#include "support/RepairFixtures.h"
#include "support/TestMaps.h"

#include "mapgen/MapGenerator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace mapanalyzer {
namespace {

using namespace test;
using Strings = std::vector<std::string>;

QString q(const std::string &text) { return QString::fromStdString(text); }

Strings linesOf(const std::string &text)
{
    // std::getline drops the "\n" and gives no extra empty line after the last one. Line n of a
    // file is therefore lines[n - 1].
    Strings lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The map with a primitive "c" whose tag is given, and `padding` before the primitives.
std::string doors(const std::string &cTag, const std::string &padding = "")
{
    // Objects a and b share a tag, and e and f lie on the same spot, so the map has findings
    // whatever the tag of c. Giving c the tag DA.A as well makes it a third user of that tag.
    return mapXml(padding + object({.type = kDoor, .tag = "DA.A", .x = 1, .y = 1, .id = "a"})
                  + object({.type = kDoor, .tag = "DA.A", .x = 2, .y = 2, .id = "b"})
                  + object({.type = kDoor, .tag = cTag, .x = 3, .y = 3, .id = "c"})
                  + object({.type = kLamp, .tag = "DA.E", .x = 5, .y = 5, .id = "e"})
                  + object({.type = kLamp, .tag = "DA.F", .x = 5, .y = 5, .id = "f"}));
}

// The same entries as the older format wrote them: no map, no count, each once, and its header.
std::string olderFormat(const QByteArray &baseline)
{
    std::set<std::string> entries;
    // An entry line has the map before its first tab and the count after its last, and the part
    // between them is kept. For "m", tab, "rule x", tab, "2" the tabs are at 1 and 8, so 8 - 1 - 1
    // = 6 characters are taken from position 2. The set then drops repeats and sorts.
    for (const std::string &line : linesOf(baseline.toStdString()))
        if (!line.starts_with("#"))
            entries.insert(line.substr(line.find('\t') + 1, line.rfind('\t') - line.find('\t') - 1));
    std::string text = "# mapcheck baseline 1\n";
    for (const std::string &entry : entries)
        text += entry + '\n';
    return text;
}

class MapcheckBaselineFormat : public testing::TestWithParam<bool> {};

// Both formats mark the same findings; only the older one asks to be written again.
TEST_P(MapcheckBaselineFormat, OnlyFindingsMissingFromTheBaselineCount)
{
    const bool older = GetParam();
    QTemporaryDir dir;
    const QString map = q(writeFile(dir, "map.conf", doors("DA.B")));
    const QString baseline = dir.filePath("accepted.baseline");
    // A dry run leaves the map alone but still writes the baseline. The exit code is 1 because the
    // findings are new to this run; recording them does not make them known in the same call.
    const CliRun written = runMapcheck({"--dry-run", "--write-baseline", baseline, map});
    EXPECT_EQ(written.exitCode, 1) << written.err;
    ASSERT_TRUE(QFile::exists(baseline)) << written.err;
    // The older text takes the place of the baseline just written, under the same name, so the
    // runs below differ in nothing but its format.
    if (older)
        writeFile(dir, "accepted.baseline", olderFormat(fileBytes(baseline)));
    const std::string note = older ? "mapcheck: " + baseline.toStdString()
            + ": a baseline of the older format (no maps, no counts): write it again with --write-baseline\n"
                                   : "";

    struct Case {
        const char *name;
        std::string map;
        int exitCode;
        Strings newObjects; // the objects of the findings marked new
    } cases[] = {
        {"unchanged", doors("DA.B"), 0, {}},
        {"lines moved", doors("DA.B", "<!-- moved\n\n\n-->\n"), 0, {}},
        {"one tag changed", doors("DA.A"), 1, {"c"}},
    };
    // Group 4 is the object's id and group 6 the mark. The file part may itself hold a colon, such
    // as a drive letter, because it ends only where two numbers follow.
    const std::regex lineForm(R"(^(.+?):(\d+):(\d+): warning: .+ \(view .*?, object ([^,)]*)(, tag .*)?\) \((new|known)\) \[[a-z-]+\]$)");
    for (const Case &c : cases) {
        writeFile(dir, "map.conf", c.map);
        const CliRun lines = runMapcheck({"--dry-run", "--format=lines", "--baseline", baseline, map});
        EXPECT_EQ(lines.exitCode, c.exitCode) << c.name << "\n" << lines.out << lines.err;
        // The note goes to standard error, so it does not mix with the findings on standard
        // output, and an equal comparison shows that nothing else is reported there.
        EXPECT_EQ(lines.err, note) << c.name;
        Strings marked;
        for (const std::string &line : linesOf(lines.out)) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(line, m, lineForm)) << c.name << ": " << line;
            if (m[6] == "new")
                marked.push_back(m[4]);
        }
        EXPECT_EQ(marked, c.newObjects) << c.name << "\n" << lines.out;

        // SARIF is checked against the same expectation, so the two formats cannot disagree on
        // which findings are new without failing here.
        const QJsonObject sarif = QJsonDocument::fromJson(QByteArray::fromStdString(
            runMapcheck({"--dry-run", "--format=sarif", "--baseline", baseline, map}).out)).object();
        int newResults = 0;
        // The comparison is a bool and adds 1 for each result marked new.
        for (const QJsonValue &result : sarif["runs"][0]["results"].toArray())
            newResults += result["baselineState"].toString() == "new";
        EXPECT_EQ(newResults, static_cast<int>(c.newObjects.size())) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(, MapcheckBaselineFormat, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &info) { return info.param ? "Older" : "Current"; });

// A map where a door "a" tagged DA.A was pasted `copies` times at one spot: each copy is a
// finding of duplicate-tag, stacked-primitives and duplicate-object-id, identical to the others.
std::string pasted(int copies, const std::string &padding = "")
{
    std::string body = padding;
    // Each copy ends with a line break, so the copies are alike in all but their line.
    for (int i = 0; i < copies; ++i)
        body += object({.type = kDoor, .tag = "DA.A", .x = 1, .y = 1, .id = "a"}) + "\n";
    return mapXml(body);
}

// Each file's marks in printed order, "k" known and "n" new, from a run in the lines format;
// files by their names with "/", whatever separator the platform prints.
std::map<std::string, std::string> marksOf(const CliRun &run)
{
    const std::regex form(R"(^(.+?):\d+:\d+: warning: .+ \((new|known)\) \[[a-z-]+\]$)");
    std::map<std::string, std::string> marks;
    for (const std::string &line : linesOf(run.out)) {
        std::smatch m;
        // This is EXPECT and not ASSERT because the function returns a value, and ASSERT works
        // only in functions that return void.
        EXPECT_TRUE(std::regex_match(line, m, form)) << line;
        std::string file = m[1];
        std::replace(file.begin(), file.end(), '\\', '/');
        // The first mark for a file creates an empty string, and later ones are added to it, so
        // the order within a file is the printed order.
        marks[file] += m[2].str().front();
    }
    return marks;
}

TEST(MapcheckBaseline, KnownOnlyForItsMapAndAsOftenAsRecorded)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("site1") && QDir(dir.path()).mkpath("site2"));
    writeFile(dir, "site1/map.conf", pasted(2));
    writeFile(dir, "site2/map.conf", pasted(2)); // the same findings, another map
    // The call is made from the folder itself with relative names, so the printed paths can be
    // compared as they stand in the cases.
    const CliRun written = runMapcheck({"--dry-run", "--write-baseline", "accepted.baseline", "site1/map.conf"}, dir.path());
    ASSERT_EQ(written.exitCode, 1) << written.err;

    struct Case {
        const char *what;
        int site1Copies;
        QStringList maps;
        int exitCode;
        // Two copies under three rules give six marks. With a third copy the marks are grouped by
        // rule and each rule was recorded twice, so the third of each three is new: "kkn" three
        // times.
        std::map<std::string, std::string> marks; // three rules a file, a mark per copy each
    } cases[] = {
        {"as recorded", 2, {"site1/map.conf"}, 0, {{"site1/map.conf", "kkkkkk"}}},
        {"a second map", 2, {"site1/map.conf", "site2/map.conf"}, 1,
         {{"site1/map.conf", "kkkkkk"}, {"site2/map.conf", "nnnnnn"}}},
        {"only the second map", 2, {"site2/map.conf"}, 1, {{"site2/map.conf", "nnnnnn"}}},
        {"a third copy", 3, {"site1/map.conf"}, 1, {{"site1/map.conf", "kknkknkkn"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The map is written anew for each case, so the number of copies does not carry over from
        // the one before.
        writeFile(dir, "site1/map.conf", pasted(c.site1Copies));
        const CliRun run = runMapcheck(QStringList{"--dry-run", "--format=lines", "--baseline", "accepted.baseline"} + c.maps,
                                       dir.path());
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(marksOf(run), c.marks) << run.out;
    }
}

// Maps are recorded relative to the baseline's folder, with "/" on every system, so the two move
// together and the call may be made from anywhere.
TEST(MapcheckBaseline, MovesTogetherWithItsMaps)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("ci/maps/site1"));
    writeFile(dir, "ci/maps/site1/map.conf", pasted(2));
    const CliRun written = runMapcheck({"--dry-run", "--write-baseline", "ci/accepted.baseline", "ci/maps/site1/map.conf"},
                                       dir.path());
    ASSERT_EQ(written.exitCode, 1) << written.err;
    const QByteArray saved = fileBytes(dir.filePath("ci/accepted.baseline"));
    // The entry starts with maps/ and not ci/maps/, although the call named
    // ci/maps/site1/map.conf: the path is counted from the baseline's folder, not from where the
    // call was made.
    EXPECT_TRUE(saved.startsWith("# mapcheck baseline 2\nmaps/site1/map.conf\tdu")) << saved.toStdString();

    ASSERT_TRUE(QDir(dir.path()).rename("ci", "moved"));
    const QString site = dir.filePath("moved/maps/site1");
    // The call now comes from the map's own folder and names it "map.conf". It still matches the
    // recorded maps/site1/map.conf, because the map's place relative to the moved baseline is the
    // same. The output keeps the name used in the call.
    const CliRun run = runMapcheck({"--dry-run", "--format=lines", "--baseline", "../../accepted.baseline", "map.conf"}, site);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(marksOf(run), (std::map<std::string, std::string>{{"map.conf", "kkkkkk"}}));
}

// A baseline saved by an editor that adds a byte order mark and CRLF line ends is the same
// baseline, and --write-baseline may replace it.
TEST(MapcheckBaseline, ReadWithAByteOrderMarkAndCrLf)
{
    QTemporaryDir dir;
    const QString map = q(writeFile(dir, "map.conf", pasted(2)));
    const QString baseline = dir.filePath("accepted.baseline");
    ASSERT_EQ(runMapcheck({"--dry-run", "--write-baseline", baseline, map}).exitCode, 1);
    const QByteArray saved = fileBytes(baseline);
    // replace() changes the array it is called on, so it works on a copy; `saved` must keep its
    // bytes for the last comparison.
    writeFile(dir, "accepted.baseline", ("\xEF\xBB\xBF" + QByteArray(saved).replace("\n", "\r\n")).toStdString());

    const CliRun run = runMapcheck({"--dry-run", "--format=lines", "--baseline", baseline, map});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    // The mark and the line ends are accepted without a note, unlike the older format.
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(marksOf(run).at(map.toStdString()), "kkkkkk");

    const CliRun again = runMapcheck({"--dry-run", "--write-baseline", baseline, map});
    EXPECT_EQ(again.exitCode, 1) << again.err;
    // Writing again restores the plain form, byte for byte, so neither the mark nor the CRLF line
    // ends are carried over.
    EXPECT_EQ(fileBytes(baseline), saved);
}

// Identical findings get distinct fingerprints, and none depends on where the map's lines are.
TEST(MapcheckBaseline, SarifFingerprintsAreUniqueAndIgnoreLines)
{
    QTemporaryDir dir;
    const QString map = q(writeFile(dir, "map.conf", pasted(3)));
    // Runs on whatever the map file holds at the time of the call, so the same lambda serves
    // before and after the edit.
    const auto fingerprints = [&map] {
        const CliRun run = runMapcheck({"--dry-run", "--format=sarif", map});
        Strings prints;
        for (const QJsonValue &result : QJsonDocument::fromJson(QByteArray::fromStdString(run.out))["runs"][0]["results"].toArray())
            prints.push_back(result["partialFingerprints"]["mapFinding/v1"].toString().toStdString());
        return prints;
    };
    const Strings before = fingerprints();
    // Three copies under three rules give nine results. The fixed count also guards the next
    // check, which an empty list would pass.
    ASSERT_EQ(before.size(), 9u);
    EXPECT_EQ(std::set<std::string>(before.begin(), before.end()).size(), before.size());

    writeFile(dir, "map.conf", pasted(3, "<!-- unrelated\n\n\n-->\n"));
    // The comment pushes the objects down by four lines. Comparing the lists in order shows that
    // each finding kept its own fingerprint, not just that the same set came back.
    EXPECT_EQ(fingerprints(), before);
}

// Every place a finding names holds that object's start tag, carrying its id.
void expectPlacesHoldTheirObjects(const QString &map)
{
    QFile file(map);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Strings mapLines = linesOf(file.readAll().toStdString());
    const CliRun run = runMapcheck({"--dry-run", "--format=lines", map});
    ASSERT_EQ(run.exitCode, 1) << run.err;
    // The object part is optional, because a finding may be about a view as a whole. Group 4 tells
    // whether it is there and group 5 holds the id.
    const std::regex form(R"(^(.+?):(\d+):(\d+): warning: .+ \(view .*?(, object ([^,)]*))?(, tag .*)?\) \[[a-z-]+\]$)");
    const Strings printed = linesOf(run.out);
    ASSERT_FALSE(printed.empty());
    for (const std::string &line : printed) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, form)) << line;
        const std::size_t number = std::stoul(m[2]);
        const std::size_t column = std::stoul(m[3]);
        // Checked with ASSERT because the number is used as an index right after. A failure leaves
        // this helper but not the calling test, which goes on to its next map.
        ASSERT_LE(number, mapLines.size()) << line;
        const std::string &text = mapLines[number - 1];
        // The column is unsigned, so a column of 0 wraps round to the largest value and fails here
        // instead of reading before the line.
        ASSERT_LT(column - 1, text.size()) << line;
        // A finding without an object must point at its view's start tag.
        const std::string tag = m[4].matched ? "<Object" : "<Container";
        EXPECT_EQ(text.compare(column - 1, tag.size(), tag), 0) << line << "\n" << text;
        if (m[4].matched)
            EXPECT_NE(text.find("id=\"" + m[5].str() + "\"", column - 1), std::string::npos) << line << "\n" << text;
    }
}

TEST(MapcheckBaseline, PlacesHoldTheirObjects)
{
    QTemporaryDir dir;
    const QString sample = dir.filePath("sample.conf");
    // The sample is copied so that the run works in the temporary folder and not on the original.
    ASSERT_TRUE(QFile::copy(QStringLiteral(MAPANALYZER_SAMPLES "/settings/map.conf"), sample));
    expectPlacesHoldTheirObjects(sample);

    mapgen::MapGenParams params;
    // The seed is fixed so that a failure can be seen again on the same map.
    params.seed = 5;
    params.primitives = 2000;
    params.views = 20;
    std::string generated;
    // The generator hands over its text in pieces, which are joined before the file is written.
    mapgen::writeMap(params, [&generated](std::string_view piece) { generated += piece; });
    expectPlacesHoldTheirObjects(q(writeFile(dir, "generated.conf", generated)));
}

// What is at a path, enough to tell that it was left alone: its kind, its file number and, for
// a plain file, its bytes.
std::string stateOf(const QString &path)
{
    const QFileInfo info(path);
    const std::string kind = !info.exists() ? "absent" : info.isDir() ? "folder" : info.isFile() ? "file" : "other";
    // The file number shows a replacement that left the same bytes behind. Contents are read for
    // plain files alone, since opening a named pipe for reading would wait for a writer.
    return kind + " " + std::to_string(fileIdentity(path)) + " " + (info.isFile() ? fileBytes(path).toStdString() : "");
}

// --write-baseline replaces only a new file or an earlier baseline, and makes a new one only
// where it can be made. Anything else is refused before a map is read: the map here would
// otherwise be repaired and backed up.
TEST(MapcheckBaseline, WrittenOnlyOverANewFileOrAnEarlierBaseline)
{
    QTemporaryDir dir;
    const std::string mapText = mapXml(faultyReference() + object({.type = kDoor, .tag = "DA.A", .id = "a"})
                                       + object({.type = kDoor, .tag = "DA.A", .id = "b"}));
    const QString map = q(writeFile(dir, "map.conf", mapText));
    const QString other = q(writeFile(dir, "other.conf", doors("DA.B")));
    const QString earlier = q(writeFile(dir, "earlier.baseline", "# mapcheck baseline 2\n"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    const std::string noFolder = "the folder " + dir.filePath("nodir").toStdString() + " does not exist";
    const std::string fileAsFolder = other.toStdString() + " is not a folder";
    struct Case {
        const char *what;
        QString target;
        const char *reason; // nullptr: written
        const char *refused = "will not replace it";
    };
    std::vector<Case> cases = {
        {"the map itself", map, "it is the same file as the map"},
        {"the map spelled another way", dir.path() + "/folder/../map.conf", "it is the same file as the map"},
        {"a map not in the call", other, "it exists and is not a mapcheck baseline"},
        {"a folder", dir.filePath("folder"), "it is a folder"},
        {"a new file in a folder that does not exist", dir.filePath("nodir/new.baseline"), noFolder.c_str(),
         "cannot write it"},
        {"a new file below a file", other + "/new.baseline", fileAsFolder.c_str(), "cannot write it"},
    };
#ifdef Q_OS_UNIX
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600), 0);
    cases.push_back({"a named pipe", dir.filePath("pipe"), "it is not a regular file"});
    cases.push_back({"a device", "/dev/null", "it is not a regular file"});
    const std::string locked = "the folder " + dir.filePath("locked").toStdString() + " cannot be written in";
    if (permissionsBind(dir.path())) {
        ASSERT_TRUE(QDir(dir.path()).mkdir("locked"));
        ASSERT_TRUE(QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner));
        cases.push_back({"a new file in a folder that cannot be written in", dir.filePath("locked/new.baseline"),
                         locked.c_str(), "cannot write it"});
    }
#endif
    cases.push_back({"an earlier baseline", earlier, nullptr});
    cases.push_back({"an earlier baseline of the older format", q(writeFile(dir, "older.baseline", "# mapcheck baseline 1\n")),
                     nullptr});
    cases.push_back({"a new file", dir.filePath("new.baseline"), nullptr});

    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = stateOf(c.target);
        const CliRun run = runMapcheck({"--write-baseline", c.target, map});
        if (c.reason) {
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, "mapcheck: " + c.target.toStdString() + ": --write-baseline " + c.refused + ": "
                                   + c.reason + (std::string(c.reason).ends_with("map") ? " " + map.toStdString() : "")
                                   + "; nothing was written\n");
            EXPECT_EQ(stateOf(c.target), before);
            EXPECT_EQ(fileBytes(map), QByteArray::fromStdString(mapText));
            EXPECT_FALSE(QFileInfo::exists(dir.filePath("backup")));
        } else {
            EXPECT_EQ(run.exitCode, 1) << run.err;
            EXPECT_TRUE(fileBytes(c.target).startsWith("# mapcheck baseline 2\nmap.conf\tduplicate-tag\t")) << fileBytes(c.target).toStdString();
        }
    }
    QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

#ifdef Q_OS_UNIX
// What a name is itself, a link not followed.
std::string nameKind(const QString &path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return "absent";
    return S_ISLNK(info.st_mode) ? "link" : S_ISDIR(info.st_mode) ? "folder" : S_ISFIFO(info.st_mode) ? "pipe" : "file";
}
#endif

// The target is looked at again when the baseline is written. A map read from a named pipe
// holds the run until the shell has changed the target: its open of the pipe returns only once
// mapcheck reads it, after the check at the start. A link made meanwhile is not followed, nor
// is anything that is no longer a new file or a baseline replaced; the user's own link from
// before the start is followed as it was.
TEST(MapcheckBaseline, ATargetChangedDuringTheRunIsNotReplaced)
{
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "no named pipes here";
#else
    QTemporaryDir dir;
    const std::string mapText = doors("DA.A"); // findings, and nothing the run would repair
    const QString map = q(writeFile(dir, "map.conf", mapText));
    const QString earlier = dir.filePath("earlier.baseline");
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.conf")).constData(), 0600), 0);
    const char *script = R"(eval "$2"
"$0" --write-baseline "$1" pipe.conf map.conf >/dev/null &
exec 3>pipe.conf
eval "$3"
cat map.conf >&3
exec 3>&-
wait $!)";
    struct Case {
        const char *what;
        const char *atStart;   // shell; "$1" is the target
        const char *meanwhile; // shell, while mapcheck reads the pipe
        const char *reason;    // nullptr: written through the link to the earlier baseline
        const char *after;     // what the target's name is afterwards
    } cases[] = {
        {"a link to a map of the call", "", R"(ln -s map.conf "$1")", "it is the same file as the map map.conf", "link"},
        {"a link to an earlier baseline", "", R"(ln -s earlier.baseline "$1")", "it has become a symbolic link", "link"},
        {"a folder", "", R"(mkdir "$1")", "it is a folder", "folder"},
        {"a named pipe", "", R"(mkfifo "$1")", "it is not a regular file", "pipe"},
        {"the user's link turned to a map of the call", R"(ln -s earlier.baseline "$1")", R"(ln -sfn map.conf "$1")",
         "it is the same file as the map map.conf", "link"},
        {"the user's link left as it was", R"(ln -s earlier.baseline "$1")", "", nullptr, "link"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        putBytes(earlier, "# mapcheck baseline 2\n");
        const QString target = QStringLiteral("target%1.baseline").arg(++n);
        QProcess shell;
        shell.setWorkingDirectory(dir.path());
        shell.start("/bin/sh", {"-c", script, MAPCHECK_PATH, target, c.atStart, c.meanwhile});
        CliRun run;
        run.crashed = !shell.waitForFinished(60000);
        collectRun(shell, run);
        if (c.reason) {
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_EQ(run.err, "mapcheck: " + target.toStdString()
                                   + ": --write-baseline will not replace it, changed during the run: " + c.reason
                                   + "; the baseline was not written\n");
            EXPECT_EQ(fileBytes(earlier), "# mapcheck baseline 2\n");
        } else {
            EXPECT_EQ(run.exitCode, 1) << run.err;
            EXPECT_TRUE(fileBytes(earlier).startsWith("# mapcheck baseline 2\nmap.conf\tduplicate-tag\t"))
                << fileBytes(earlier).toStdString();
        }
        EXPECT_EQ(nameKind(dir.filePath(target)), c.after);
        EXPECT_EQ(fileBytes(map), QByteArray::fromStdString(mapText));
    }
    EXPECT_TRUE(filesIn(dir.path()).filter(".tmp").isEmpty()) << filesIn(dir.path()).join(' ').toStdString();
#endif
}

} // namespace
} // namespace mapanalyzer
