// mapcheck as a user runs it: a separate process on map files in a temporary folder.
#include "support/RepairFixtures.h"
#include "support/TestMaps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>
#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace mapanalyzer {
namespace {

using namespace test;
using Strings = std::vector<std::string>;

using Cli = CliRun;

// Each call starts a new process, so consecutive calls in a test share nothing but the files on
// disk. That lets a test run the same map in two formats and compare the results, or repair a map
// and then run it again.
Cli mapcheck(const QStringList &args, const QString &workDir = {}) { return runMapcheck(args, workDir); }

// Splits at line feeds without adding an empty last line for text that ends in one: "a\n\nb\n"
// gives "a", "", "b". Blank lines inside the text are kept, since comparisons rely on exact
// positions. Empty text gives an empty vector, which matters to callers that use front().
Strings splitLines(const std::string &text)
{
    Strings lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // Without a further line feed the count must be npos to take the rest of the text; end -
        // start would have no meaning for an unfound end.
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

// Walks the JSON tree depth first, writing each node before its children, which is the order of
// the text report. The caller must set wellFormed to true beforehand: the walk can turn it to
// false but not back, so one check after the walk covers the whole tree.
void flatten(const QJsonArray &nodes, int depth, Strings &lines, bool &wellFormed)
{
    for (const QJsonValue &value : nodes) {
        const QJsonObject node = value.toObject();
        // Exactly the two keys are accepted, so an extra one also counts as malformed. The walk
        // goes on regardless, because value() and toString() turn a missing or mistyped entry into
        // empty text.
        wellFormed = wellFormed && node.value("text").isString() && node.value("children").isArray()
            && node.size() == 2;
        // Two spaces per level rebuild the report's indentation: a node at depth 2 begins with
        // four spaces, as the expected line in JsonEscapesEveryText does.
        lines.push_back(std::string(static_cast<std::size_t>(depth) * 2, ' ') + node.value("text").toString().toStdString());
        flatten(node.value("children").toArray(), depth + 1, lines, wellFormed);
    }
}

// Reads raw bytes, without the Text flag, so line endings are compared as they stand on disk. A
// file that cannot be opened gives an empty array, the same result as an empty file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Two objects that differ in type, tag and position. Tests that need a run with exit status 0 use
// this map.
const std::string kCleanMap = mapXml(object({.type = kDoor, .tag = "DA.A", .x = 1, .y = 1})
                                     + object({.type = kStatus, .tag = "DA.B", .x = 2, .y = 2}));
// The same door twice, with one tag and no position given. The repetition is what makes a run end
// with exit status 1.
const std::string kMapWithFindings = mapXml(object({.type = kDoor, .tag = "DA.A"}) + object({.type = kDoor, .tag = "DA.A"}));
// Holds the two elements that a normal run removes from the file. DryRunWritesNothing depends on
// this map being changed by a run without --dry-run.
const std::string kMapWithAttached =
    mapXml(object({.type = kAttachedKind, .extra = "<Attached>x</Attached><AttachedView>x</AttachedView>"}));

TEST(Mapcheck, HelpDocumentsTheOptions)
{
    // The crash check is an ASSERT because an exit code and output mean nothing for a process that
    // did not end normally.
    const Cli cli = mapcheck({"--help"});
    ASSERT_FALSE(cli.crashed) << cli.err;
    EXPECT_EQ(cli.exitCode, 0);
    // The texts are looked up separately, so the help may be reordered or rewrapped between them,
    // but each listed piece has to stay unbroken.
    for (const char *text : {"--format FORMAT", "sarif", "lines", "html", "--summary", "--disable RULES",
                             "--baseline F", "--write-baseline F", "--jobs N", "--version", "--log", "\"primitives\"",
                             "\"fixObjId\"", "Exit status", "Файл карты не найден", "..\\settings\\map.conf"})
        EXPECT_NE(cli.out.find(text), std::string::npos) << text;
}

TEST(Mapcheck, ExitStatusFollowsTheFindings)
{
    QTemporaryDir dir;
    struct Case {
        const char *name;
        std::string map;
        int exitCode;
    } cases[] = {
        {"clean.conf", kCleanMap, 0},
        {"findings.conf", kMapWithFindings, 1},
        {"attached.conf", kMapWithAttached, 0}, // section 5 alone is no finding
    };
    for (const Case &c : cases) {
        const std::string path = writeFile(dir, c.name, c.map);
        // With --dry-run the attached map is not repaired on disk, so the status comes from the
        // analysis alone. Standard output is checked too, since a report is due even when nothing
        // was found.
        const Cli cli = mapcheck({"--dry-run", QString::fromStdString(path)});
        EXPECT_EQ(cli.exitCode, c.exitCode) << c.name << "\n" << cli.err;
        EXPECT_FALSE(cli.out.empty()) << c.name;
    }
}

// Rebuilds the text report from the JSON one and demands equality line by line. The tree supplies
// everything but the last two lines, which are put together from the counters. A change to either
// format therefore has to be carried over to the other.
TEST(Mapcheck, JsonMatchesTheTextReport)
{
    QTemporaryDir dir;
    for (const std::string &map : {kCleanMap, kMapWithFindings}) {
        const QString path = QString::fromStdString(writeFile(dir, "map.conf", map));
        const Cli text = mapcheck({path});
        const Cli json = mapcheck({"--format", "json", path});
        ASSERT_EQ(json.exitCode, text.exitCode);

        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json.out), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << json.out;
        const QJsonObject root = doc.object();
        // The log belongs in the JSON only when --log is given; JsonCountersAndLog covers that
        // case.
        EXPECT_FALSE(root.contains("log"));
        Strings fromJson;
        bool wellFormed = true;
        flatten(root.value("tree").toArray(), 0, fromJson, wellFormed);
        EXPECT_TRUE(wellFormed);
        // The default of -1 makes a missing or non-numeric counter produce a line that differs
        // from any real count, whereas 0 could pass for a true result.
        fromJson.push_back("Общее число примитивов карты: " + std::to_string(root.value("primitives").toInt(-1)));
        fromJson.push_back("из них непривязано тегов: " + std::to_string(root.value("unbound").toInt(-1)));
        EXPECT_EQ(fromJson, splitLines(text.out));
        EXPECT_TRUE(root.value("fixObjId").isBool());
    }
}

TEST(Mapcheck, JsonEscapesEveryText)
{
    QTemporaryDir dir;
    // Everything a well-formed map can put into a text: quotes, backslashes, tabs, a carriage
    // return by reference, DEL, letters beyond ASCII.
    const std::string tag = "<Tag>DA.&quot;q\"\\b\tc&#13;\x7F\xD0\x96\nline2</Tag>";
    // Two objects share the tag so that it is reported as a finding. Otherwise its text might not
    // reach the tree, and there would be nothing to check the escaping on.
    const std::string map = mapXml(object({.extra = tag}) + object({.extra = tag}));
    const Cli cli = mapcheck({"--format", "json", "--log", QString::fromStdString(writeFile(dir, "map.conf", map))});
    EXPECT_EQ(cli.exitCode, 1) << cli.err;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(cli.out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << cli.out;
    Strings lines;
    bool wellFormed = true;
    flatten(doc.object().value("tree").toArray(), 0, lines, wellFormed);
    // The text after both decodings: the XML reader has turned &quot; into a quote and &#13; into
    // a carriage return, and the JSON parser has undone its own escapes. The line feed stays
    // inside a single element, because flatten adds one entry per node and does not split texts.
    const std::string expected = "    DA.\"q\"\\b\tc\r\x7F\xD0\x96\nline2";
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end());
}

TEST(Mapcheck, JsonCountersAndLog)
{
    QTemporaryDir dir;
    // A door and a lamp share an id, which makes fixObjId true, and a video sits in a view nested
    // in the map. All three count as primitives. None is given a tag here, yet two are expected as
    // unbound.
    const std::string map = mapXml(object({.type = kDoor, .id = "same"}) + object({.type = kLamp, .id = "same"})
                                   + view("V", "v", object({.type = kVideo})));
    const QString path = QString::fromStdString(writeFile(dir, "map.conf", map));
    const Cli cli = mapcheck({"--log", "--format", "json", path});
    EXPECT_EQ(cli.exitCode, 1);
    const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(cli.out)).object();
    EXPECT_EQ(root.value("primitives").toInt(), 3);
    EXPECT_EQ(root.value("unbound").toInt(), 2);
    EXPECT_EQ(root.value("fixObjId").toBool(), true);
    // The log is an array of lines with their indentation kept, not one string. Its ends are
    // checked as well as its second line, so a log that is cut short or begins late is noticed.
    const QJsonArray log = root.value("log").toArray();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.first().toString(), "mmo1");
    EXPECT_EQ(log.at(1).toString(), "    Root");
    EXPECT_EQ(log.last().toString(), "Общее число объектов карты: 3");
}

// Three names that cannot lead to a map, each with its own message. All end with 2, and standard
// output stays empty so that a caller reading it does not take an error for a report.
TEST(Mapcheck, MissingMapFile)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("folder.conf");
    const struct {
        QString file;
        const char *message;
    } cases[] = {
        {dir.filePath("absent.conf"), "Файл карты не найден"},
        {dir.filePath("folder.conf"), "it is a folder, not a map file"},
        {QString(), "mapcheck: empty file name (see --help)"},
    };
    // The last case passes an empty argument, which differs from passing none: without an argument
    // the settings map is used, as DefaultFileIsTheSettingsMap shows, while an empty name is
    // refused.
    for (const auto &c : cases) {
        const Cli cli = mapcheck({c.file});
        EXPECT_EQ(cli.exitCode, 2) << c.file.toStdString();
        EXPECT_NE(cli.err.find(c.message), std::string::npos) << cli.err;
        EXPECT_EQ(cli.out, "") << c.file.toStdString();
    }
}

// Counts without overlap, because each search resumes after the previous match: "aa" is found once
// in "aaa". The part must not be empty, or the search would stay at the same position and the loop
// would not end.
std::size_t occurrences(const std::string &text, const std::string &part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Whatever the mode, a map that cannot be analysed gets one line on standard error, naming it
// once and saying what is wrong in the same words.
TEST(Mapcheck, OneLineNamingTheFileOnceInEveryMode)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("folder.conf");
    // Column 9 in the expected message is the letter a of the closing tag: the two opening tags
    // fill columns 1 to 6, and "</" takes 7 and 8.
    const std::string notXml = writeFile(dir, "not_xml.conf", "<a><b></a>");
    const std::string absent = dir.filePath("absent.conf").toStdString();
    const std::string folder = dir.filePath("folder.conf").toStdString();
    // Its repeated ids are not listed: FixObjID refuses a file that is not a map before it looks.
    const std::string notMapText = "<?xml version=\"1.0\"?>\n<!-- a map? -->\n  <Map><Object id=\"A\"/><Object id=\"A\"/></Map>\n";
    const std::string notMap = writeFile(dir, "not_map.conf", notMapText);
    const std::string wrongRoot =
        "Interface not supported: the root element at line 3, column 3 is <Map>, not <Configuration>; this is not a map";
    const struct {
        QStringList options;
        std::string file;
        std::string message;
    } cases[] = {
        {{}, absent, "Файл карты не найден"},
        {{"--signals"}, absent, "Файл карты не найден"},
        {{"--fix-ids"}, absent, "Файл карты не найден"},
        {{}, folder, "it is a folder, not a map file"},
        {{"--signals"}, folder, "it is a folder, not a map file"},
        {{"--fix-ids"}, folder, "it is a folder, not a map file"},
        {{}, notXml, "XML error at line 1, column 9: mismatched tag"},
        {{"--signals"}, notXml, "XML error at line 1, column 9: mismatched tag"},
        {{"--fix-ids"}, notXml, "XML error at line 1, column 9: mismatched tag; nothing was changed"},
        {{}, notMap, wrongRoot},
        {{"--signals"}, notMap, wrongRoot},
        {{"--fix-ids"}, notMap, wrongRoot},
    };
    for (const auto &c : cases) {
        // The options vary while the file and the words stay the same, which shows that the
        // report, the signal list and the id repair share one way of failing. Only broken XML
        // under --fix-ids has an addition, saying that nothing was changed.
        const Cli cli = mapcheck(c.options + QStringList{QString::fromStdString(c.file)});
        SCOPED_TRACE(c.options.join(' ').toStdString() + " " + c.file);
        EXPECT_EQ(cli.exitCode, 2);
        // The whole of standard error is compared, so an additional line, or a second message for
        // the same failure, breaks the test.
        EXPECT_EQ(cli.err, "mapcheck: " + c.file + ": " + c.message + "\n");
        EXPECT_EQ(occurrences(cli.err, c.file), 1u);
    }
    // The two options exclude each other. Using a file that fails anyway would hide which cause
    // won, so the message must name the option too.
    const Cli both = mapcheck({"--fix-ids", "--signals", QString::fromStdString(notXml)});
    EXPECT_EQ(both.exitCode, 2) << "--fix-ids is not dropped in silence";
    EXPECT_NE(both.err.find("--fix-ids"), std::string::npos) << both.err;
    // Checked after all the runs, since the --fix-ids ones were allowed to write. Unchanged bytes
    // and a missing backup folder together show that the files were refused before any writing
    // began.
    EXPECT_EQ(readAll(QString::fromStdString(notXml)), "<a><b></a>");
    EXPECT_EQ(readAll(QString::fromStdString(notMap)), QByteArray::fromStdString(notMapText));
    EXPECT_FALSE(QDir(dir.filePath("backup")).exists());
}

// A code-scanning upload needs a log even when the only map failed.
TEST(Mapcheck, SarifOfOneFailedMapIsALogWithTheFailure)
{
    QTemporaryDir dir;
    const Cli cli = mapcheck({"--format", "sarif", dir.filePath("absent.conf")});
    EXPECT_EQ(cli.exitCode, 2);
    // The failure is reached through the first run and its first invocation. It stands among the
    // tool's execution notifications, apart from findings, as it concerns the run and not the
    // content of a map.
    const QJsonObject run = QJsonDocument::fromJson(QByteArray::fromStdString(cli.out)).object()["runs"].toArray()[0].toObject();
    const QJsonArray notifications = run["invocations"].toArray()[0].toObject()["toolExecutionNotifications"].toArray();
    ASSERT_EQ(notifications.size(), 1) << cli.out;
    EXPECT_NE(notifications[0].toObject()["message"].toObject()["text"].toString().indexOf("Файл карты не найден"), -1)
        << cli.out;
}

// With no file argument the path is resolved from the working directory: started in bin, mapcheck
// looks in the settings folder beside it. The run that must fail comes first, because the folder
// and the map are created only afterwards.
TEST(Mapcheck, DefaultFileIsTheSettingsMap)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("bin");
    const Cli missing = mapcheck({}, dir.filePath("bin"));
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("Файл карты не найден"), std::string::npos) << missing.err;

    QDir(dir.path()).mkpath("settings");
    writeFile(dir, "settings/map.conf", kCleanMap);
    const Cli found = mapcheck({}, dir.filePath("bin"));
    EXPECT_EQ(found.exitCode, 0) << found.err;
    EXPECT_EQ(splitLines(found.out).front(), "Примитивы на карте");
}

// One malformed input. The bytes are a std::string and not a C string because some inputs contain
// zero bytes, which would end a C string early.
struct BadMap {
    const char *name;
    std::string bytes;
    std::string message; // part of standard error
};

// Inputs with zero bytes pass their length explicitly. The UTF-16 one has 5 bytes: a two-byte mark
// FF FE, then "<" with its zero byte, then a lone "C" with no second half. GUID texts are reported
// inside braces, so a missing subtype appears as '{}'.
const BadMap kBadMaps[] = {
    {"not XML", "this is not a map", "XML error at line 1"},
    {"unclosed elements", "<Configuration>\n<Container>\n", "XML error at line"},
    {"empty file", "", ""},
    {"wrong root", "<Config><Container/></Config>", "Interface not supported"},
    {"root in other letter case", "<configuration/>", "Interface not supported"},
    {"bad GUID", mapXml("<Object type=\"not-a-guid\"/>"), "'{not-a-guid}' is not a valid GUID value"},
    {"missing subtype", mapXml("<Object type=\"816730F1-500D-4005-99ED-137C51B56726\"/>"),
     "'{}' is not a valid GUID value"},
    {"bad number", mapXml(object({.extra = "<Origin x=\"1,2.5\" y=\"0\"/>"})),
     "'1,2.5' is not a valid floating point value"},
    {"half a position", mapXml(object({.extra = "<Rect x=\"1\"/>"})), "Could not convert variant"},
    {"Tag holding an element", mapXml(object({.extra = "<Tag><Name>x</Name></Tag>"})),
     "Element \"Tag\" does not contain a single text node"},
    {"binary bytes", std::string("\x00\x01\xff\xfe\x00", 5) + "garbage", ""},
    {"UTF-16 with an odd byte", std::string("\xff\xfe<\0C", 5), ""},
    {"unknown declared encoding", "<?xml version=\"1.0\" encoding=\"x-no-such-code\"?><Configuration/>", "x-no-such-code"},
};

TEST(Mapcheck, MalformedMapsEndWithExitTwo)
{
    QTemporaryDir dir;
    for (const BadMap &bad : kBadMaps) {
        const std::string path = writeFile(dir, "bad.conf", bad.bytes);
        // No --dry-run here, so the run is free to write. The comparison at the end of the loop
        // thus shows that a map which fails to load is left byte for byte as it was.
        const Cli cli = mapcheck({QString::fromStdString(path)});
        EXPECT_FALSE(cli.crashed) << bad.name;
        EXPECT_EQ(cli.exitCode, 2) << bad.name << "\n" << cli.out;
        // Nothing may be printed before the failure is found, so a partial report cannot be
        // mistaken for a complete one.
        EXPECT_EQ(cli.out, "") << bad.name;
        EXPECT_NE(cli.err.find(path), std::string::npos) << bad.name << ": the message names the file\n" << cli.err;
        EXPECT_NE(cli.err.find(bad.message), std::string::npos) << bad.name << "\n" << cli.err;
        EXPECT_EQ(readAll(QString::fromStdString(path)), QByteArray::fromStdString(bad.bytes)) << bad.name;
    }
}

// With the outer container there are 5001 levels, well past the limit of 1000 named in
// kPlacedFailures. All elements are closed, so the XML itself is well formed and the nesting is
// the only cause. Code that recursed once per level could exhaust the stack, hence the crash check
// besides the exit status.
TEST(Mapcheck, DeepViewsFailCleanly)
{
    QTemporaryDir dir;
    std::string map = "<Configuration><Container title=\"r\">";
    for (int i = 0; i < 5000; ++i)
        map += "<Container title=\"v\">";
    for (int i = 0; i < 5000; ++i)
        map += "</Container>";
    map += "</Container></Configuration>";
    const Cli cli = mapcheck({QString::fromStdString(writeFile(dir, "deep.conf", map))});
    EXPECT_FALSE(cli.crashed);
    EXPECT_EQ(cli.exitCode, 2);
    EXPECT_EQ(cli.out, "");
    EXPECT_NE(cli.err.find("nested"), std::string::npos) << cli.err;
}

// A map whose run fails at one place of it: its line and column, then the words of the error.
struct PlacedFailure {
    const char *what;
    std::string bytes;
    // Lines and columns count from 1, so an element that opens its line after two spaces is at
    // column 3.
    int line;
    int column;
    std::string words;
};

std::string inObject(const std::string &children)
{
    return "<Configuration>\n<Container title=\"R\">\n  <Object type=\"" + std::string(kDoor) + "\" id=\"d\">\n"
        + children + "\n  </Object>\n</Container>\n</Configuration>\n";
}

// Puts each opening tag on its own line after one space, so the view at depth n is on line n + 1,
// column 2. The closing tags share one line, which does not affect those places.
std::string viewsNested(int depth)
{
    std::string xml = "<Configuration>\n";
    for (int i = 0; i < depth; ++i)
        xml += " <Container title=\"V\">\n";
    for (int i = 0; i < depth; ++i)
        xml += "</Container>";
    return xml + "\n</Configuration>\n";
}

const PlacedFailure kPlacedFailures[] = {
    {"a type not a GUID", "<Configuration>\n<Container title=\"R\">\n  <Object id=\"a\" type=\"not-a-guid\"/>\n</Container>\n</Configuration>\n",
     3, 18, "'{not-a-guid}' is not a valid GUID value"},
    {"a number with a comma", inObject("      <Origin x=\"1,5.2\" y=\"0\"/>"), 4, 15,
     "'1,5.2' is not a valid floating point value"},
    {"an empty number", inObject("    <Rect y=\"0\" x=\"\" Width=\"5\"/>"), 4, 17,
     "Could not convert variant of type (Null) into type (Double)"},
    {"a comment in a Tag", inObject("    <Tag>DA.X<!-- was DA.Y --></Tag>"), 4, 5,
     "Element \"Tag\" does not contain a single text node"},
    {"text and CDATA in a Tag", inObject("    <Tag>DA.<![CDATA[X]]></Tag>"), 4, 5,
     "Element \"Tag\" does not contain a single text node"},
    {"views nested past the limit", viewsNested(1001), 1002, 2, "views are nested more than 1000 levels deep"},
    {"an encoding the reader cannot decode",
     "<?xml version=\"1.0\" encoding=\"Big5\"?>\n<Configuration><Container title=\"\xA4\xE9\"/></Configuration>\n", 1, 21,
     "unsupported encoding \"Big5\""},
};

// mapcheck's message, JSON's error and SARIF's notification all give the failure's place.
TEST(Mapcheck, AFailedRunNamesThePlaceOfItsCause)
{
    QTemporaryDir dir;
    const QString clean = QString::fromStdString(writeFile(dir, "clean.conf", kCleanMap));
    for (const PlacedFailure &c : kPlacedFailures) {
        SCOPED_TRACE(c.what);
        const std::string path = writeFile(dir, "map.conf", c.bytes);
        // The place and the words form one text, which the command line prints after the file name
        // and JSON gives as the value of error. JSON repeats the place as numbers besides.
        const std::string placed = "line " + std::to_string(c.line) + ", column " + std::to_string(c.column) + ": " + c.words;

        const Cli text = mapcheck({QString::fromStdString(path)});
        EXPECT_EQ(text.exitCode, 2);
        EXPECT_EQ(text.err, "mapcheck: " + path + ": " + placed + "\n");

        // A second map makes the JSON output an array with one entry per file; a single map gives
        // a bare object, as in JsonMatchesTheTextReport. Entries follow the order of the
        // arguments, so the failed map is at index 0.
        const Cli json = mapcheck({"--format", "json", QString::fromStdString(path), clean});
        const QJsonObject failed = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).array()[0].toObject();
        EXPECT_EQ(failed.value("error").toString().toStdString(), placed) << json.out;
        EXPECT_EQ(failed.value("line").toInt(), c.line) << json.out;
        EXPECT_EQ(failed.value("column").toInt(), c.column) << json.out;

        const Cli sarif = mapcheck({"--format", "sarif", QString::fromStdString(path)});
        const QJsonObject run = QJsonDocument::fromJson(QByteArray::fromStdString(sarif.out)).object()["runs"][0].toObject();
        // SARIF has its own field names for the place, startLine and startColumn, under the
        // location of the first notification. The numbers must equal those of the other two
        // formats.
        const QJsonObject region = run["invocations"][0]["toolExecutionNotifications"][0]["locations"][0]
                                       ["physicalLocation"]["region"].toObject();
        EXPECT_EQ(region.value("startLine").toInt(), c.line) << sarif.out;
        EXPECT_EQ(region.value("startColumn").toInt(), c.column) << sarif.out;
    }
    // A failure without a place has none in JSON either.
    const Cli absent = mapcheck({"--format", "json", dir.filePath("absent.conf"), clean});
    const QJsonObject missing = QJsonDocument::fromJson(QByteArray::fromStdString(absent.out)).array()[0].toObject();
    EXPECT_FALSE(missing.contains("line")) << absent.out;
}

// What is not an element is never read as one, and blanks are blanks however written: such a
// map runs, its primitive bound as its Tag element says.
TEST(Mapcheck, OddNodesAreReadAsWhatTheyAre)
{
    QTemporaryDir dir;
    // The first door has processing instructions named like elements and so stays unbound. The
    // second has one CDATA text between a space and a line feed written as references; these are
    // dropped and leave DA.X. The instruction named Object would fail with a GUID error if it were
    // read as an object.
    const std::string map = mapXml(object({.type = kDoor, .id = "a", .extra = "<?Tag DA.PI?><?Origin x?>"})
                                   + object({.type = kDoor, .id = "b", .extra = "<Tag>&#x20;<![CDATA[DA.X]]>&#10;</Tag>"})
                                   + "<?Object type=\"bad\"?>");
    const Cli cli = mapcheck({"--dry-run", "--signals", QString::fromStdString(writeFile(dir, "map.conf", map))});
    EXPECT_EQ(cli.exitCode, 0) << cli.err;
    // In the CSV the comma ends the cell, so the search also shows that no blank was left after
    // the tag.
    EXPECT_NE(cli.out.find("DA.X,"), std::string::npos) << cli.out;
    EXPECT_EQ(cli.out.find("DA.PI"), std::string::npos) << cli.out;
    const Cli report = mapcheck({"--dry-run", QString::fromStdString(writeFile(dir, "map.conf", map))});
    // Two primitives and one unbound: the instruction named Object is not counted, and DA.PI does
    // not bind the first door.
    EXPECT_NE(report.out.find("\nОбщее число примитивов карты: 2\nиз них непривязано тегов: 1"), std::string::npos)
        << report.out;
}

// Refused arguments share exit status 2 with maps that cannot be read, and the reason goes to
// standard error alone.
TEST(Mapcheck, BadArguments)
{
    for (const QStringList &args : {QStringList{"--format", "xml"}, QStringList{"--no-such-option"}}) {
        const Cli cli = mapcheck(args);
        EXPECT_EQ(cli.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_EQ(cli.out, "");
        EXPECT_FALSE(cli.err.empty());
    }
}

// Three runs on one map, whose order matters: the dry run must find the original, the real run
// repairs it and keeps a backup, and the last dry run looks at the repaired file. All start in bin
// without a file name, so the backup folder is expected next to the default map.
TEST(Mapcheck, DryRunWritesNothing)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("bin");
    QDir(dir.path()).mkpath("settings");
    const std::string path = writeFile(dir, "settings/map.conf", kMapWithAttached);
    const QString backupFolder = dir.filePath("settings/backup");

    const Cli dry = mapcheck({"--dry-run"}, dir.filePath("bin"));
    EXPECT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_EQ(readAll(QString::fromStdString(path)), QByteArray::fromStdString(kMapWithAttached));
    EXPECT_FALSE(QDir(backupFolder).exists());
    // The line feed straight after the count is part of the check: a repair adds a note in
    // brackets there, which a dry run must not claim.
    EXPECT_NE(dry.out.find("\n  AttachedView - 1\n"), std::string::npos) << dry.out;

    const Cli repair = mapcheck({}, dir.filePath("bin"));
    EXPECT_EQ(repair.exitCode, 0) << repair.err;
    EXPECT_NE(repair.out.find("\n  AttachedView - 1 (исправлено)\n"), std::string::npos) << repair.out;
    const QStringList backups = QDir(backupFolder).entryList(QDir::Files);
    // One backup means that the real run made one and the dry run none. It is an ASSERT because
    // first() below needs an entry.
    ASSERT_EQ(backups.size(), 1);
    EXPECT_TRUE(backups.first().startsWith("map_prefixed_tavel_")) << backups.first().toStdString();
    // The backup must hold the map as it was before the repair, byte for byte, since it is what a
    // user would return to.
    EXPECT_EQ(readAll(QDir(backupFolder).filePath(backups.first())), QByteArray::fromStdString(kMapWithAttached));
    const QByteArray repaired = readAll(QString::fromStdString(path));
    EXPECT_FALSE(repaired.contains("<Attached>"));
    EXPECT_FALSE(repaired.contains("<AttachedView>"));

    // The repaired map has nothing left to repair.
    const Cli again = mapcheck({"--dry-run"}, dir.filePath("bin"));
    EXPECT_NE(again.out.find("\n  AttachedView - 0\n"), std::string::npos) << again.out;
}

// Output that cannot be written ends the run with 2 and a message, whatever was to be printed:
// a disk that is full, or standard output closed.
TEST(Mapcheck, OutputThatCannotBeWrittenIsAnError)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "no /dev/full and no shell to close standard output with";
#else
    QTemporaryDir dir;
    const QString map = QString::fromStdString(writeFile(dir, "map.conf", kMapWithFindings));
    // One call for each kind of output. The map has findings, so a report would normally end with
    // 1; expecting 2 shows that the failure to write takes precedence over the findings.
    const QStringList calls[] = {
        {"--dry-run", map},
        {"--dry-run", "--format=json", map},
        {"--dry-run", "--format=sarif", map},
        {"--dry-run", "--format=lines", map},
        {"--dry-run", "--format=html", map},
        {"--dry-run", "--summary", map},
        {"--dry-run", "--summary", "--format=json", map},
        {"--signals", map},
        {"--help"},
        {"--version"},
    };
    const struct {
        const char *redirection;
        const char *cause;
    } outputs[] = {
        {"> /dev/full", "No space left on device"},
        {">&-", "standard output is closed"},
    };
    for (const auto &output : outputs)
        for (const QStringList &args : calls) {
            SCOPED_TRACE(output.redirection + (" " + args.join(' ').toStdString()));
            QProcess shell;
            // The shell takes the program as $0 and the arguments as "$@", so paths with spaces or
            // special characters are not parsed again. The redirection alone is part of the script
            // text, as in: "$0" "$@" > /dev/full. The script's status is that of mapcheck, its
            // last command.
            shell.start("/bin/sh", QStringList{"-c", "\"$0\" \"$@\" " + QLatin1String(output.redirection), MAPCHECK_PATH} + args);
            Cli run;
            // waitForFinished gives false when 60 seconds pass, so a hanging run is recorded like
            // a crash instead of blocking the tests.
            run.crashed = !shell.waitForFinished(60000);
            collectRun(shell, run);
            EXPECT_FALSE(run.crashed);
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_EQ(run.err, "mapcheck: <stdout>: cannot write the output: " + std::string(output.cause) + "\n");
        }
#endif
}

TEST(Mapcheck, SampleMapShowsEverySection)
{
    QTemporaryDir dir;
    const QString copy = dir.filePath("map.conf");
    // Works on a copy, so the sample stays as it is even if a run were to write.
    ASSERT_TRUE(QFile::copy(QStringLiteral(MAPANALYZER_SAMPLES "/settings/map.conf"), copy));
    const Cli cli = mapcheck({"--dry-run", copy});
    EXPECT_EQ(cli.exitCode, 1) << cli.err;
    const Strings lines = splitLines(cli.out);
    const auto findings = std::find(lines.begin(), lines.end(), "Обнаруженные неточности");
    ASSERT_NE(findings, lines.end());
    int sections = 0;
    // Starts after the heading of the findings and stops at the first line indented by less than
    // two spaces. Section lines have exactly two; deeper lines are details and are skipped.
    for (auto it = findings + 1; it != lines.end() && it->starts_with("  "); ++it) {
        if (it->starts_with("   "))
            continue;
        ++sections;
        // The count follows the separator: in "  AttachedView - 1" it is read three characters
        // after the position found. stoll stops at the first character that is not a digit, so a
        // note after the number does no harm.
        const std::size_t dash = it->find(" - ");
        ASSERT_NE(dash, std::string::npos) << *it;
        EXPECT_GE(std::stoll(it->substr(dash + 3)), 1) << *it;
    }
    // The number belongs to the sample map: all six sections must appear there with at least one
    // entry each.
    EXPECT_EQ(sections, 6);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Используемые скрипты в Текстовое поле"), lines.end());
}

// A spreadsheet runs a cell that starts like a formula: the CSV leads such a cell with an
// apostrophe, JSON keeps the text as it is.
TEST(MapcheckSignals, CsvCellsThatLookLikeFormulasAreData)
{
    const struct {
        std::string tag; // as the map's markup holds it
        std::string text; // as the signal is named
        // The field as it stands in the CSV. The apostrophe goes in front of the text first, and
        // quotes are put around both where the text has a comma or carriage return: =1,2 becomes
        // "'=1,2". DA.X-1=2 is unchanged because its operators do not come first.
        std::string cell;
    } cases[] = {
        {"=cmd|' /C calc'!A0", "=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
        {"+1+cmd|x", "+1+cmd|x", "'+1+cmd|x"},
        {"-2+3", "-2+3", "'-2+3"},
        {"@SUM(A1:A9)", "@SUM(A1:A9)", "'@SUM(A1:A9)"},
        {"&#9;=1", "\t=1", "'\t=1"},
        {"&#13;=1", "\r=1", "\"'\r=1\""},
        {"=1,2", "=1,2", "\"'=1,2\""},
        {"DA.X-1=2", "DA.X-1=2", "DA.X-1=2"},
    };
    QTemporaryDir dir;
    std::string body;
    for (const auto &c : cases)
        body += object({.type = kDoor, .extra = "<Tag>" + c.tag + "</Tag>"});
    // The view's title looks like a formula as well, so its column needs the same treatment as the
    // signal's.
    const QString map = QString::fromStdString(writeFile(dir, "m.conf", mapXml(body, "=1+1")));
    const Cli csv = mapcheck({"--signals", map});
    const Cli json = mapcheck({"--signals", "--format", "json", map});
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    const QJsonArray rows = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).array();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // The leading line feed ties the cell to the start of a row, so a match further along a
        // line does not count. The rest of the row is fixed up to its end, including the guarded
        // view title.
        EXPECT_NE(csv.out.find("\n" + c.cell + "," + std::string(kDoor) + ",Дверь,'=1+1\n"), std::string::npos) << csv.out;
        // Searches all rows, so no order is assumed. The text is compared without an apostrophe,
        // as JSON is not meant to be opened as a sheet.
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const QJsonValue &row) {
            return row.toObject()["signal"].toString().toStdString() == c.text
                && row.toObject()["view"].toString() == "=1+1";
        })) << json.out;
    }
}

#ifndef _WIN32
// mapcheck started with arguments as bytes, which QProcess cannot pass when they are not UTF-8.
CliRun runWithBytes(const std::vector<std::string> &args, const QTemporaryDir &dir)
{
    const std::string out = dir.filePath("stdout.txt").toStdString(), err = dir.filePath("stderr.txt").toStdString();
    std::string program = MAPCHECK_PATH;
    // A copy, because argv needs pointers to writable characters. The list must not grow once
    // those pointers are taken, as moving the strings could leave them dangling.
    std::vector<std::string> words = args;
    std::vector<char *> argv{program.data()};
    for (std::string &word : words)
        argv.push_back(word.data());
    // The null pointer marks the end of the argument list for posix_spawn.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 is standard output, 2 standard error. O_TRUNC matters because calls with the
    // same dir reuse the files: a shorter output would otherwise keep the tail of an earlier one.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    CliRun run;
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0 && waitpid(pid, &status, 0) == pid) {
        // A process ended by a signal has no exit code, so it counts as crashed and gets -1, which
        // no expected status equals.
        run.crashed = !WIFEXITED(status);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = readAll(QString::fromStdString(out)).toStdString();
    run.err = readAll(QString::fromStdString(err)).toStdString();
    return run;
}

// A name the file system takes is opened by its bytes, though it is not UTF-8; such a map is read
// once and only analysed, as a map from a pipe is: Qt, which writes the map back, cannot spell it.
TEST(MapcheckFileNames, ANameThatIsNotUtf8IsOpenedByItsBytes)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/";
    const std::string map = mapXml(faultyReference() + object({.type = kDoor, .tag = "DA.A"})
                                   + object({.type = kDoor, .tag = "DA.A"}));
    // The first string holds the raw bytes FF and FE; the second spells them as backslash escapes,
    // the form in which messages show the name.
    const std::string bad = folder + "bad\xff\xfe.conf", shown = folder + "bad\\xff\\xfe.conf";
    writeFile(dir, "good.conf", map);
    // The map is written under a plain name and gets the odd one as a hard link. Both names then
    // lead to one file, which the link count below and the diff case rely on.
    ASSERT_EQ(::link((folder + "good.conf").c_str(), bad.c_str()), 0) << "a second name for the same bytes";

    // The "--" ends the options, so what follows is taken as a file name.
    const CliRun run = runWithBytes({"--", bad}, dir);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // Equality with a dry run on the plain name shows that the map was analysed in full but not
    // repaired, although it contains a reference that could be.
    EXPECT_EQ(run.out, runMapcheck({"--dry-run", dir.filePath("good.conf")}).out);
    EXPECT_EQ(run.err, "mapcheck: " + shown
                           + ": 1 faulty view reference(s) left in place: a map whose name is not UTF-8 is only analysed\n");
    struct stat links;
    // Replacing the map by a new file under this name would leave the old one with a single link.
    // A count of 2 shows that both names still share it.
    EXPECT_TRUE(::stat(bad.c_str(), &links) == 0 && links.st_nlink == 2) << "the map was not replaced";

    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string err;
    } cases[] = {
        {{bad, bad}, 1, "mapcheck: " + shown + ": the same file as " + shown + "; skipped\n"},
        {{folder + "absent\xff.conf"}, 2, "mapcheck: " + folder + "absent\\xff.conf: Файл карты не найден\n"},
        {{"--fix-ids", bad}, 2,
         "mapcheck: " + shown + ": --fix-ids rewrites the map file; a map whose name is not UTF-8 cannot be rewritten; "
                                "nothing was written\n"},
        {{"diff", bad, folder + "good.conf"}, 0, ""},
    };
    for (const auto &c : cases) {
        const CliRun again = runWithBytes(c.args, dir);
        EXPECT_EQ(again.exitCode, c.exitCode) << again.err;
        // Compares the end alone, because an analysed map first gets its line about the reference
        // left in place; with the name given twice, the note on the skipped file follows that
        // line.
        EXPECT_TRUE(again.err.ends_with(c.err)) << again.err;
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("backup"))) << "no backup: nothing was to be written";
    ::unlink(bad.c_str()); // Qt cannot name it to remove the folder
}
#endif

} // namespace
} // namespace mapanalyzer
