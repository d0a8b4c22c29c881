// The report writers on runs built by hand: every format from the same findings.
#include "output/Baseline.h"
#include "analysis/rules/DuplicateTagRule.h"
#include "analysis/rules/StackedPrimitivesRule.h"
#include "analysis/rules/UnboundTagRule.h"
#include "analysis/rules/UnlinkedViewRule.h"
#include "output/HtmlReport.h"
#include "output/JsonReport.h"
#include "output/LinesReport.h"
#include "output/SarifReport.h"
#include "output/TextEscape.h"
#include "output/TextReport.h"
#include "support/TextMatches.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace mapanalyzer {
namespace {

using Strings = std::vector<std::string>;

FindingLocation primitive(std::string view, std::string id, std::string tag, std::uint32_t line, std::uint32_t column = 5)
{
    FindingLocation place;
    place.viewPath = std::move(view);
    place.objectId = std::move(id);
    place.typeGuid = "9E8AE376-3FB7-489B-B82C-3CCF659BD11C";
    place.typeName = "Дверь";
    place.tag = std::move(tag);
    place.x = 10;
    place.y = -20;
    place.place = {line, column};
    return place;
}

// A completed run with a report tree of the six sections and the given findings.
MapReport report(std::vector<Finding> findings, std::string file = "map.conf")
{
    MapReport r;
    r.file = std::move(file);
    RunResult &result = r.result;
    result.outcome = RunResult::Outcome::Completed;
    result.primitives = 4;
    result.unbound = 1;
    // The order of the appendChild calls is part of the fixture. Node 0 is the primitives heading,
    // node 1 the findings root, nodes 2 to 4 the duplicate-tag section with its tag and place,
    // node 5 the unbound section and nodes 6 to 9 the empty sections. One text test appends to
    // node 1 by number, and the HTML test expects these parents, so a node inserted earlier shifts
    // both.
    ReportTree &tree = result.tree;
    tree.appendChild(ReportTree::kNone, "Примитивы на карте");
    FindingLinks &links = result.findingLinks;
    links.root = tree.appendChild(ReportTree::kNone, "Обнаруженные неточности");
    const ReportTree::NodeId dup = tree.appendChild(links.root, "Дублирование тегов - 2 (следует уточнить в SCADA)");
    // The inner call runs first and returns the tag's node, which becomes the parent of the
    // place's line. This gives the tree its deepest branch: root, section, tag, place.
    tree.appendChild(tree.appendChild(dup, "DA.A"), "Тип - Дверь. Вид - Root");
    const RuleRegistry &rules = RuleRegistry::builtIn();
    // Each section node is paired with its rule, and through these links a writer can leave out
    // the whole section of a disabled rule, children included.
    links.sections.emplace_back(rules[0], dup);
    links.sections.emplace_back(rules[1], tree.appendChild(links.root, "Непривязанные теги - 1 (следует исправить в SCADA)"));
    // Registry entries 0 and 1 are linked above, so the four remaining titles take entries 2 to 5.
    // The titles must stay in the registry's order, or a rule would be linked to another rule's
    // section.
    std::size_t section = 2;
    for (const char *text : {"Сдвоенные примитивы - 0", "Дублирование ObjectID - 0", "AttachedView - 0",
                             "Отстутвие связей между Видами - 0"})
        links.sections.emplace_back(rules[section++], tree.appendChild(links.root, text));
    // The totals are fixed at 2 and 1 whatever findings are passed in. Summary checks read these
    // counters, while checks on places and messages read the findings, so the two can differ, as
    // in report({}).
    result.findingTotals.add(&kDuplicateTagRule, 2);
    result.findingTotals.add(&kUnboundTagRule, 1);
    result.findings = std::move(findings);
    return r;
}

// One finding with two places that differ in view, object and position but share the tag.
// Line-based formats print it as two lines, 3:5 and 7:9, while it counts as a single finding for
// baseline states and fingerprints.
const Finding kDuplicate{&kDuplicateTagRule, FindingLevel::Warning, "DA.A",
                         {primitive("Root", "id-1", "DA.A", 3), primitive("Root : Этаж 1", "id-2", "DA.A", 7, 9)}};
const Finding kUnbound{&kUnboundTagRule, FindingLevel::Error, "Дверь", {primitive("Root", "id-3", "", 0, 0)}};

MapReport twoFindings() { return report({kDuplicate, kUnbound}); }

// Takes the writer as a callable, so the report and summary writers of the different formats share
// one helper. The whole output is returned as a string to compare byte for byte or to parse.
template <class Write>
std::string written(Write write, const std::vector<MapReport> &reports)
{
    std::ostringstream out;
    write(out, reports);
    return out.str();
}

// getline drops the line ends, and a final line break adds no empty entry. An empty line in the
// middle is kept as "", which the several-maps summary test expects between two maps.
Strings splitLines(const std::string &text)
{
    Strings lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Uses EXPECT and not ASSERT because a fatal assertion returns without a value and so works only
// in void functions. After a parse error the caller goes on with a null document, whose lookups
// give empty values.
QJsonDocument parsed(const std::string &text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << text;
    return doc;
}

TEST(LinesWriter, OneMatcherLinePerPlace)
{
    // The second report gathers the awkward inputs: a finding with neither places nor message,
    // which falls back to its rule's description at 1:1, a column of 0, which is printed as 1, and
    // line breaks or tabs inside the message, view and id. Its file name holds blanks and a colon.
    // Levels Note and Error are both expected as "warning", so that one pattern matches each line.
    MapReport odd = report({{&kUnlinkedViewRule, FindingLevel::Note, "", {}},
                            {&kStackedPrimitivesRule, FindingLevel::Warning, "two\nlines\t[x]",
                             {primitive("V\r", "id\n9", "T", 12, 0)}}},
                           "dir with blanks/карта:1.conf");
    const Strings lines = splitLines(written(writeLines, {twoFindings(), odd}));
    const std::string oddFile = platformPath("dir with blanks/карта:1.conf");
    const Strings expected = {
        "map.conf:3:5: warning: DA.A (view Root, object id-1, tag DA.A) [duplicate-tag]",
        "map.conf:7:9: warning: DA.A (view Root : Этаж 1, object id-2, tag DA.A) [duplicate-tag]",
        "map.conf:1:1: warning: Дверь (view Root, object id-3) [unbound-tag]", // line unknown
        oddFile + ":1:1: warning: A sub-view with signal primitives is not linked from its parent view. [unlinked-view]",
        oddFile + ":12:1: warning: two\\nlines\\t[x] (view V\\r, object id\\n9, tag T) [stacked-primitives]",
    };
    EXPECT_EQ(lines, expected);
    // The first group is greedy and gives back just enough for the line, the column and the word
    // "warning" to match. For "карта:1.conf:12:1: warning:" it therefore keeps the colon inside
    // the file name and captures 12 and 1.
    const std::regex matcher(R"(^(.+):(\d+):(\d+): warning: .+ \[[a-z-]+\]$)");
    for (const std::string &line : lines)
        EXPECT_TRUE(std::regex_match(line, matcher)) << line;
}

// A file named the Windows way, as the default map is, opens in an editor of this platform.
TEST(LinesWriter, PathsUseThePlatformsSeparator)
{
    // The name mixes both separators on purpose, so on either platform one of them has to be
    // converted.
    const Strings lines = splitLines(written(writeLines, {report({kUnbound}, "..\\settings/map.conf")}));
    ASSERT_EQ(lines.size(), 1u);
#ifdef _WIN32
    EXPECT_TRUE(lines[0].starts_with("..\\settings\\map.conf:1:1: ")) << lines[0];
#else
    EXPECT_TRUE(lines[0].starts_with("../settings/map.conf:1:1: ")) << lines[0];
#endif
}

// What each character that could move the cursor, change the terminal or reorder the line
// becomes; everything else, Cyrillic and the punctuation of ordinary maps, stays as it is.
TEST(TextEscape, WhatATerminalMustNotGetBecomesAnEscape)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain text, Дверь: (X:100,Y:100) {...}.DA.X - 1", "plain text, Дверь: (X:100,Y:100) {...}.DA.X - 1"},
        {"a\\nb", "a\\\\nb"}, // a backslash doubles, so it never reads as an escape
        {"a\nb\r\nc\td", "a\\nb\\r\\nc\\td"},
        {std::string("nul\0x", 5) + "\x01\x1f\x7f", "nul\\u0000x\\u0001\\u001f\\u007f"},
        {"\x1b[2J\x1b]0;PWNED\x07", "\\u001b[2J\\u001b]0;PWNED\\u0007"},
        {"c1 \xc2\x80 \xc2\x9b \xc2\x9d \xc2\x9f, not \xc2\xa0", "c1 \\u0080 \\u009b \\u009d \\u009f, not \xc2\xa0"},
        {"ls \xe2\x80\xa8 ps \xe2\x80\xa9 dash \xe2\x80\x94", "ls \\u2028 ps \\u2029 dash \xe2\x80\x94"},
        {"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x80\xae", "\\u202a\\u202b\\u202c\\u202d\\u202e"},
        {"\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9", "\\u2066\\u2067\\u2068\\u2069"},
        {"next to them: \xe2\x80\xaf \xe2\x81\xa5 \xe2\x81\xaa", "next to them: \xe2\x80\xaf \xe2\x81\xa5 \xe2\x81\xaa"},
        {"bad\xff\xfe.conf \xe2\x82 \xc0\x80", "bad\\xff\\xfe.conf \\xe2\\x82 \\xc0\\x80"}, // bytes that are not UTF-8
        {"\xf0\x9f\x98\x80 \xef\xbb\xbf", "\xf0\x9f\x98\x80 \xef\xbb\xbf"},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(escapedText(text), expected);
}

// A file name's backslash is a folder separator: never doubled; a name reads as given, a place
// with the platform's separators, as an editor there opens it.
TEST(TextEscape, FileNamesKeepTheirSeparators)
{
    // Here the backslashes stay single, where escapedText() would double them. The platform's
    // separator is not applied either: that is the work of escapedPlaceFile(), checked next.
    EXPECT_EQ(escapedFileName("..\\settings\\map.conf"), "..\\settings\\map.conf");
#ifdef _WIN32
    EXPECT_EQ(escapedPlaceFile("..\\settings/map.conf"), "..\\settings\\map.conf");
#else
    EXPECT_EQ(escapedPlaceFile("..\\settings\\map.conf"), "../settings/map.conf");
#endif
    // Leaving separators alone does not switch off the other escapes: the escape character, the
    // line break and the invalid byte in a file name are still replaced.
    EXPECT_EQ(escapedFileName("a\x1b[2J\nb\xff.conf"), "a\\u001b[2J\\nb\\xff.conf");
}

TEST(LinesWriter, BaselineWordAndLeftOutRules)
{
    MapReport r = twoFindings();
    r.disabled.add(&kUnboundTagRule);
    r.baselineApplied = true;
    // States run parallel to the findings, one for each, including findings of a disabled rule.
    // Dropping an entry for a left-out rule would shift the later states onto the wrong findings.
    r.states = {BaselineState::Known, BaselineState::New};
    const Strings lines = splitLines(written(writeLines, {r}));
    // Both lines are places of kDuplicate; the unbound finding is gone with its rule.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].ends_with(" (known) [duplicate-tag]")) << lines[0];
}

TEST(JsonWriter, FindingsFollowTheExistingKeys)
{
    MapReport r = twoFindings();
    // Sizes are set on the first place alone, so the test can check that they are written when
    // present and that the key is missing for the unbound place.
    r.result.findings[0].locations[0].width = 30;
    r.result.findings[0].locations[0].height = 40;
    const std::string text = written(writeJsonReports, {r});
    // Compared as raw text because parsing would lose what is tested here: QJsonObject sorts its
    // keys and forgets the blanks. These leading keys must keep their order and spacing, with the
    // findings coming after them.
    EXPECT_TRUE(text.starts_with("{\"primitives\": 4, \"unbound\": 1, \"fixObjId\": false, \"tree\": [{\"text\": "))
        << text;
    const QJsonObject root = parsed(text).object();
    const QJsonArray findings = root.value("findings").toArray();
    ASSERT_EQ(findings.size(), 2);
    const QJsonObject first = findings[0].toObject();
    EXPECT_EQ(first.value("rule").toString(), "duplicate-tag");
    EXPECT_EQ(first.value("level").toString(), "warning");
    EXPECT_EQ(first.value("message").toString(), "DA.A");
    EXPECT_FALSE(first.contains("baseline"));
    const QJsonObject place = first.value("locations").toArray()[0].toObject();
    EXPECT_EQ(place.value("view").toString(), "Root");
    EXPECT_EQ(place.value("objectId").toString(), "id-1");
    EXPECT_EQ(place.value("typeName").toString(), "Дверь");
    EXPECT_EQ(place.value("y").toInt(), -20);
    EXPECT_EQ(place.value("width").toInt(), 30);
    EXPECT_EQ(place.value("line").toInt(), 3);
    EXPECT_EQ(place.value("column").toInt(), 5);
    const QJsonObject unknown = findings[1].toObject().value("locations").toArray()[0].toObject();
    // isNull() is false for a missing key, which QJsonObject reports as undefined. So an unknown
    // line must be written as an explicit null, whereas an unset width is left out altogether.
    EXPECT_TRUE(unknown.value("line").isNull());
    EXPECT_FALSE(unknown.contains("width"));
    EXPECT_EQ(findings[1].toObject().value("level").toString(), "error");
}

TEST(JsonWriter, SeveralMapsMakeAnArray)
{
    MapReport failed;
    failed.file = "gone.conf";
    failed.result.outcome = RunResult::Outcome::MapNotFound;
    failed.result.error = "Файл карты не найден";
    const QJsonArray maps = parsed(written(writeJsonReports, {twoFindings(), failed})).array();
    ASSERT_EQ(maps.size(), 2);
    EXPECT_EQ(maps[0].toObject().value("file").toString(), "map.conf");
    EXPECT_EQ(maps[0].toObject().value("primitives").toInt(), 4);
    // Comparing the whole object also shows that a failed map carries no other keys, such as zero
    // counters that could be taken for a real result.
    EXPECT_EQ(maps[1].toObject(), (QJsonObject{{"file", "gone.conf"}, {"error", "Файл карты не найден"}}));

    const QJsonArray summaries = parsed(written(writeJsonSummary, {twoFindings(), failed})).array();
    EXPECT_EQ(summaries[0].toObject().value("counts").toObject().value("unbound-tag").toInt(), 1);
}

TEST(TextWriter, LeftOutRulesLoseTheirSection)
{
    MapReport r = twoFindings();
    // Disabling acts when the report is written or judged: the tree and totals in the result are
    // untouched. The section is dropped together with its children, which is why the tag "DA.A"
    // must be gone too.
    r.disabled.add(&kDuplicateTagRule);
    const std::string text = written(writeTextReports, {r});
    EXPECT_EQ(text.find("Дублирование тегов"), std::string::npos) << text;
    EXPECT_EQ(text.find("DA.A"), std::string::npos) << text;
    EXPECT_NE(text.find("\n  Непривязанные теги - 1"), std::string::npos) << text;
    // The unbound finding still counts, so the status is 1. Once its rule is disabled as well, no
    // shown finding is left and the status becomes 0, although the result still holds both
    // findings.
    EXPECT_EQ(r.exitStatus(), 1);
    r.disabled.add(&kUnboundTagRule);
    EXPECT_EQ(r.exitStatus(), 0);
    EXPECT_EQ(written(writeTextSummary, {r}),
              "stacked-primitives: 0\nduplicate-object-id: 0\nrepaired-view-reference: 0\nunlinked-view: 0\n");
}

// A tag or title holding a line break stays on its node's line.
TEST(TextWriter, OneNodeALineWhateverItsTextHolds)
{
    MapReport r = twoFindings();
    ReportTree &tree = r.result.tree;
    // Node 1 is the findings root from report(), so the new line is indented by two blanks like
    // the sections. With 10 nodes from the fixture and this one, the text must have 11 + 2 = 13
    // lines; an unescaped break would make it 14.
    tree.appendChild(1, "Дверь: 1 (тег \"DA.A\nDA.B\tx\")");
    const std::string text = written(writeTextReports, {r});
    EXPECT_NE(text.find("\n  Дверь: 1 (тег \"DA.A\\nDA.B\\tx\")\n"), std::string::npos) << text;
    EXPECT_EQ(splitLines(text).size(), tree.size() + 2) << "one line a node, and the two totals";
}

TEST(TextWriter, SeveralMapsAreHeadedByTheirFile)
{
    // Neither an outcome nor an error is set on this map. The summary gives it a heading and no
    // counters, so it does not look like a map with zero findings.
    MapReport failed;
    failed.file = "b.conf";
    const Strings lines = splitLines(written(writeTextSummary, {twoFindings(), failed}));
    const Strings expected = {"==> map.conf <==", "duplicate-tag: 2", "unbound-tag: 1", "stacked-primitives: 0",
                              "duplicate-object-id: 0", "repaired-view-reference: 0", "unlinked-view: 0", "",
                              "==> b.conf <=="};
    EXPECT_EQ(lines, expected);
}

TEST(TextWriter, BaselineStatesFollowTheCounters)
{
    MapReport r = twoFindings();
    // A version 2 row holds the map, rule, view, object id, tag and count, separated by tabs. The
    // tag of this finding is empty, hence the two tabs in a row. The row matches kUnbound and
    // leaves kDuplicate new.
    Baseline::parse("# mapcheck baseline 2\nmap.conf\tunbound-tag\tRoot\tid-3\t\t1\n").apply(r, "map.conf");
    const Strings lines = splitLines(written(writeTextReports, {r}));
    ASSERT_GE(lines.size(), 2u);
    // A finding takes one line here with its places listed behind the message, so two findings end
    // the text with exactly two lines.
    EXPECT_EQ(lines[lines.size() - 2], "new duplicate-tag: DA.A map.conf:3:5 map.conf:7:9");
    EXPECT_EQ(lines.back(), "known unbound-tag: Дверь map.conf:1:1");
    EXPECT_EQ(r.exitStatus(), 1);
    // The two numbers count different things. The total of 2 is the counter set in report(), while
    // "new" counts findings by state, and kDuplicate is one new finding with two places.
    EXPECT_TRUE(written(writeTextSummary, {r}).starts_with("duplicate-tag: 2, new: 1\nunbound-tag: 1, new: 0\n"));
}

TEST(SarifWriter, ResultsCarryRulesPlacesAndFingerprints)
{
    MapReport r = twoFindings();
    r.disabled.add(&kStackedPrimitivesRule);
    Baseline::parse("# mapcheck baseline 2\nmap.conf\tunbound-tag\tRoot\tid-3\t\t1\n").apply(r, "map.conf");
    const QJsonObject log = parsed(written(writeSarif, {r})).object();
    EXPECT_EQ(log.value("version").toString(), "2.1.0");
    const QJsonArray runs = log.value("runs").toArray();
    ASSERT_EQ(runs.size(), 1);
    const QJsonObject run = runs[0].toObject();
    const QJsonObject driver = run.value("tool").toObject().value("driver").toObject();
    EXPECT_EQ(driver.value("name").toString(), "mapcheck");
    EXPECT_FALSE(driver.value("version").toString().isEmpty());
    const QJsonArray rules = driver.value("rules").toArray();
    // One of the six built-in rules is disabled and must be missing from the list, which leaves
    // five.
    ASSERT_EQ(rules.size(), 5);
    for (const QJsonValue &rule : rules)
        for (const char *key : {"shortDescription", "fullDescription", "help"})
            EXPECT_FALSE(rule.toObject().value(key).toObject().value("text").toString().isEmpty()) << key;

    const QJsonArray results = run.value("results").toArray();
    ASSERT_EQ(results.size(), 2);
    const QJsonObject dup = results[0].toObject();
    EXPECT_EQ(dup.value("ruleId").toString(), "duplicate-tag");
    // A ruleIndex points into the shortened list written in this log and not into the registry.
    // Looking the rule up through the index ties the two together.
    EXPECT_EQ(rules[dup.value("ruleIndex").toInt()].toObject().value("id").toString(), "duplicate-tag");
    EXPECT_EQ(dup.value("level").toString(), "warning");
    EXPECT_EQ(dup.value("message").toObject().value("text").toString(), "DA.A");
    EXPECT_EQ(dup.value("baselineState").toString(), "new");
    // "unchanged" is the SARIF word for a finding the baseline already knows.
    EXPECT_EQ(results[1].toObject().value("baselineState").toString(), "unchanged");
    const QJsonArray places = dup.value("locations").toArray();
    ASSERT_EQ(places.size(), 2);
    const QJsonObject physical = places[1].toObject().value("physicalLocation").toObject();
    EXPECT_EQ(physical.value("artifactLocation").toObject().value("uri").toString(), "map.conf");
    EXPECT_EQ(physical.value("region").toObject(), (QJsonObject{{"startLine", 7}, {"startColumn", 9}}));
    EXPECT_EQ(places[1].toObject().value("logicalLocations").toArray()[0].toObject().value("fullyQualifiedName").toString(),
              "Root : Этаж 1");
    const QJsonObject unknownPlace =
        results[1].toObject().value("locations").toArray()[0].toObject().value("physicalLocation").toObject();
    // With the line unknown the region is left out, since SARIF counts lines from 1 and a
    // startLine of 0 would be invalid.
    EXPECT_FALSE(unknownPlace.contains("region"));
    EXPECT_EQ(run.value("invocations").toArray()[0].toObject().value("executionSuccessful").toBool(), true);
}

TEST(SarifWriter, FailedMapsBecomeNotifications)
{
    MapReport failed;
    failed.file = "/tmp/gone.conf";
    failed.result.error = "/tmp/gone.conf: XML error at line 1";
    const QJsonObject run = parsed(written(writeSarif, {twoFindings(), failed})).object().value("runs").toArray()[0].toObject();
    // The failed map is still listed as an artifact beside the good one, but adds no results: the
    // two come from twoFindings(). One failed map is enough to mark the whole invocation as
    // unsuccessful.
    EXPECT_EQ(run.value("artifacts").toArray().size(), 2);
    EXPECT_EQ(run.value("results").toArray().size(), 2);
    const QJsonObject invocation = run.value("invocations").toArray()[0].toObject();
    EXPECT_FALSE(invocation.value("executionSuccessful").toBool());
    EXPECT_EQ(invocation.value("toolExecutionNotifications").toArray()[0].toObject().value("level").toString(), "error");
}

// A call's log written map by map, its results kept apart until the last map, is the log of
// all the reports at once; a spool that failed gives nothing but the error.
TEST(SarifWriter, WrittenMapByMapItIsTheSameLog)
{
    MapReport failed;
    failed.file = "/tmp/gone.conf";
    failed.result.error = "/tmp/gone.conf: XML error at line 1";
    MapReport skipped = report({}, "again.conf");
    skipped.sameAs = "map.conf";
    MapReport known = report({kUnbound, kDuplicate}, "second.conf");
    known.baselineApplied = true;
    known.states = {BaselineState::Known, BaselineState::New};
    // The set mixes a map with findings, a failed one, a skipped one, one with baseline states in
    // the opposite order of findings, and an empty one. Results are thus held back across maps
    // that contribute none.
    const std::vector<MapReport> reports{twoFindings(), failed, skipped, known, report({}, "empty.conf")};
    const RuleRegistry &registry = RuleRegistry::builtIn();
    std::ostringstream out;
    std::stringstream spool;
    // The stream works on out and spool, so both are declared before it and outlive it. The order
    // of calls is write() once for each map, then finish(), after which the log is complete.
    const std::unique_ptr<ReportStream> stream = sarifReportStream(out, spool, registry, registry.defaults());
    for (const MapReport &r : reports)
        stream->write(r);
    stream->finish();
    EXPECT_EQ(out.str(), written(writeSarif, reports));

    std::ostringstream none;
    std::stringstream broken;
    const std::unique_ptr<ReportStream> failing = sarifReportStream(none, broken, registry, registry.defaults());
    failing->write(twoFindings());
    // The spool is broken after write() and before finish(), so the failure shows up when the kept
    // results are needed. finish() must then throw with the output still empty, so no truncated
    // log is left behind.
    broken.setstate(std::ios::badbit);
    EXPECT_THROW(failing->finish(), std::runtime_error);
    EXPECT_EQ(none.str(), "");
}

// The log is streamed; its layout must stay that of Qt's indented JSON of the same document,
// which it always had: key order, indentation, empty lists and escapes alike.
TEST(SarifWriter, LayoutIsTheIndentedJsonOfItsDocument)
{
    // Control characters, a quote, a backslash, a slash, a character outside the basic plane and
    // broken UTF-8 each take a different path through JSON escaping. The broken bytes must be
    // replaced by the writer, as Qt's parser rejects them.
    const Finding hostile{&kDuplicateTagRule, FindingLevel::Warning, "DA.\b\f\x01\x7f\"\\/\xf0\x9f\x98\x80 \xff",
                          {primitive("Root\n\t", "id\xe2\x82", "DA.\b\f", 3), primitive("Root", "", "", 0, 0)}};
    const Finding noPlaces{&kUnlinkedViewRule, FindingLevel::Note, "", {}};
    MapReport marked = report({hostile, noPlaces}, "bad\xffname.conf");
    marked.baselineApplied = true;
    marked.states = {BaselineState::New, BaselineState::Known};
    MapReport failed;
    failed.file = "/tmp/gone.conf";
    failed.result.error = "/tmp/gone.conf: XML error \x01 at line 1 \xc3";
    MapReport skipped = twoFindings();
    skipped.file = "./map.conf";
    skipped.sameAs = "map.conf";
    MapReport nothingShown = report({});
    nothingShown.disabled = allRules();

    // The five logs cover baseline states, a mix of good, failed and skipped maps, a map with its
    // rules all disabled, a failed map alone, and no maps at all. The last ones reach the empty
    // lists, which Qt lays out in its own way.
    const std::vector<std::vector<MapReport>> logs = {
        {marked}, {twoFindings(), failed, skipped}, {nothingShown}, {failed}, {}};
    for (const std::vector<MapReport> &reports : logs) {
        const std::string log = written(writeSarif, reports);
        // Qt sorts the keys of an object, so writing the parsed log again gives the same text only
        // if the writer puts out its keys in sorted order with Qt's indentation and escapes. A new
        // key in the writer has to go to its sorted place.
        EXPECT_EQ(parsed(log).toJson(QJsonDocument::Indented).toStdString(), log);
    }
}

TEST(SarifWriter, FileUris)
{
    // Relative names stay relative and get forward slashes; an absolute path gets the file scheme.
    // Letters beyond ASCII are encoded byte by byte from UTF-8, so "к" gives %D0%BA. A "#" must be
    // encoded, as it would otherwise start the URI's fragment.
    const std::pair<std::string, std::string> cases[] = {
        {"map.conf", "map.conf"},
        {"..\\settings\\map.conf", "../settings/map.conf"},
        {"a b/карта.conf", "a%20b/%D0%BA%D0%B0%D1%80%D1%82%D0%B0.conf"},
        {"/srv/maps/a#b.conf", "file:///srv/maps/a%23b.conf"},
        {"<stdin>", "%3Cstdin%3E"},
    };
    for (const auto &[file, uri] : cases)
        EXPECT_EQ(fileUri(file), uri) << file;
}

TEST(Fingerprints, FollowWhatAFindingInvolvesNotItsLines)
{
    Finding moved = kDuplicate;
    // Both the position and the order of the places change, and the fingerprint must not.
    // Otherwise editing a map elsewhere, or finding its primitives in another order, would make
    // known findings look new.
    moved.locations[0].place = {300, 1};
    std::swap(moved.locations[0], moved.locations[1]);
    EXPECT_EQ(findingFingerprint(moved), findingFingerprint(kDuplicate));
    // Walks over pointers to members, so each round changes one field of a fresh copy. This shows
    // that the tag, the object id and the view each count on their own.
    for (SharedText FindingLocation::*field : {&FindingLocation::tag, &FindingLocation::objectId, &FindingLocation::viewPath}) {
        Finding changed = kDuplicate;
        changed.locations[1].*field = changed.locations[1].*field + "x";
        EXPECT_NE(findingFingerprint(changed), findingFingerprint(kDuplicate));
    }
    Finding otherRule = kDuplicate;
    otherRule.rule = &kStackedPrimitivesRule;
    EXPECT_NE(findingFingerprint(otherRule), findingFingerprint(kDuplicate));
    // The second argument numbers copies of the same finding, so that identical findings in one
    // report still get different fingerprints.
    EXPECT_NE(findingFingerprint(kDuplicate, 1), findingFingerprint(kDuplicate));
    EXPECT_NE(findingFingerprint(kDuplicate, 2), findingFingerprint(kDuplicate, 1));
}

TEST(Fingerprints, OccurrencesCountIdenticalFindingsInReportOrder)
{
    Finding moved = kDuplicate; // the same finding, its lines elsewhere
    moved.locations[0].place = {300, 1};
    const std::vector<Finding> findings = {kDuplicate, kUnbound, moved, kUnbound, kDuplicate};
    const std::vector<std::size_t> occurrences = findingOccurrences(findings);
    // kDuplicate, moved and kDuplicate again at positions 0, 2 and 4 are the same finding,
    // numbered 0, 1 and 2, since lines do not count. The two kUnbound at positions 1 and 3 are
    // numbered 0 and 1 on their own.
    EXPECT_EQ(occurrences, (std::vector<std::size_t>{0, 0, 1, 1, 2}));
    const std::vector<std::string> prints = findingFingerprints(findings);
    ASSERT_EQ(prints.size(), findings.size());
    for (std::size_t i = 0; i < findings.size(); ++i)
        EXPECT_EQ(prints[i], findingFingerprint(findings[i], occurrences[i])) << i;
}

TEST(Baseline, RoundTripAndMarks)
{
    Finding awkward = kDuplicate;
    // The tag holds a tab, a backslash followed by an "n", and a real line break. Tabs separate
    // the fields and line breaks the rows, so they must be escaped, and the backslash too, or the
    // literal "\n" would come back as a line break.
    awkward.locations[0].tag = "a\tb\\n\nc";
    awkward.locations[0].viewPath = "V\r";
    MapReport r = report({awkward, kUnbound});
    r.disabled.add(&kUnboundTagRule);
    Baseline recorded;
    recorded.record(r, "sites/a\tb.conf");
    const QByteArray saved = recorded.serialize();
    EXPECT_TRUE(saved.startsWith("# mapcheck baseline 2\nsites/a\\tb.conf\tduplicate-tag\t")) << saved.toStdString();
    EXPECT_EQ(saved.count('\n'), 3); // header and the two places; the left-out rule is not recorded
    const Baseline loaded = Baseline::parse(saved);
    EXPECT_FALSE(loaded.olderFormat());
    // Writing the loaded baseline again must give the same bytes, so that a file that is read and
    // saved unchanged shows no differences.
    EXPECT_EQ(loaded.serialize(), saved);

    Finding fewer = awkward; // one primitive fixed: what is left is still known
    fewer.locations.pop_back();
    Finding joined = awkward; // a primitive joins: new
    joined.locations.push_back(primitive("Root", "id-9", "a\tb\\n\nc", 40));
    // The finding recorded once covers one copy, so of two equal ones the second is new. A finding
    // that gained a place does not use up that copy: in the third case awkward is still known
    // after joined. kUnbound is new because its rule was disabled while recording, and rows count
    // just for their own map name.
    const struct {
        const char *what;
        std::vector<Finding> findings;
        const char *map;
        std::vector<BaselineState> states;
    } cases[] = {
        {"as recorded", {awkward, kUnbound}, "sites/a\tb.conf", {BaselineState::Known, BaselineState::New}},
        {"one primitive fixed", {fewer}, "sites/a\tb.conf", {BaselineState::Known}},
        {"a primitive joins", {joined, awkward}, "sites/a\tb.conf", {BaselineState::New, BaselineState::Known}},
        {"a copy of it", {awkward, awkward}, "sites/a\tb.conf", {BaselineState::Known, BaselineState::New}},
        {"another map", {awkward}, "sites/other.conf", {BaselineState::New}},
    };
    for (const auto &c : cases) {
        MapReport again = report(c.findings);
        loaded.apply(again, c.map);
        EXPECT_EQ(again.states, c.states) << c.what;
    }
    // Windows line ends and blank lines are accepted, and a header without rows is a valid, empty
    // baseline.
    EXPECT_EQ(Baseline::parse("# mapcheck baseline 2\r\n\r\n").size(), 0u);
}

TEST(Baseline, RejectsWhatIsNotABaseline)
{
    const std::pair<const char *, const char *> cases[] = {
        {"", "empty"},
        {"duplicate-tag\tV\tid\tT\n", "line 1"},
        {"# mapcheck baseline 1\nno-such-rule\tV\tid\tT\n", "unknown rule \"no-such-rule\""},
        {"# mapcheck baseline 1\nduplicate-tag\tV\tid\n", "line 2"},
        {"# mapcheck baseline 1\n\nduplicate-tag\tV\\x\tid\tT\n", "line 3: bad escape"},
        {"# mapcheck baseline 2\nduplicate-tag\tV\tid\tT\n", "line 2"},
        {"# mapcheck baseline 2\nm.conf\tno-such-rule\tV\tid\tT\t1\n", "unknown rule \"no-such-rule\""},
        {"# mapcheck baseline 2\nm.conf\tduplicate-tag\tV\tid\tT\t0\n", "line 2: the count \"0\""},
        {"# mapcheck baseline 2\nm.conf\tduplicate-tag\tV\tid\tT\t2x\n", "line 2: the count \"2x\""},
    };
    for (const auto &[text, message] : cases) {
        try {
            Baseline::parse(text);
            // Reached when parse() returned instead of throwing. The failure is not fatal, so the
            // remaining cases still run.
            ADD_FAILURE() << "accepted: " << text;
        } catch (const std::invalid_argument &e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

// The data elements of a page, parsed; a page whose data does not parse fails the test.
std::vector<QJsonObject> pageData(const std::string &page)
{
    std::vector<QJsonObject> objects;
    // The pattern ends at the first closing script tag, as a browser does. If a text inside the
    // data held that tag unescaped, the match would be cut short and the JSON would fail to parse.
    for (const std::string &data : matchesOf(page, R"(<script type="application/json" class="data">([\s\S]*?)</script>)")) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(data), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        objects.push_back(document.object());
    }
    return objects;
}

// The search resumes one character after each hit, so overlapping hits are counted too: "aa"
// occurs twice in "aaa".
std::size_t occurrences(const std::string &text, const std::string &part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Hostile texts in every field stay data: nothing ends the data element or opens a comment,
// nothing becomes markup, and the page's script reads each text back exactly (invalid UTF-8 as
// U+FFFD).
TEST(HtmlWriter, HostileTextsStayData)
{
    const struct {
        std::string text;
        std::string read; // as the page's script reads it
    } cases[] = {
        {"</script><script>alert(1)</script>", "</script><script>alert(1)</script>"},
        {"</SCRIPT ><!-- -->", "</SCRIPT ><!-- -->"},
        {"\" onclick='x' & \\", "\" onclick='x' & \\"},
        {std::string("\x01\t\n\r\x1f\x7f", 6), std::string("\x01\t\n\r\x1f\x7f", 6)},
        {"Задвижка «№5» \u2028 😀", "Задвижка «№5» \u2028 😀"},
        {"bad \xC3\x28 \xED\xA0\x80 \xF8", "bad \uFFFD( \uFFFD\uFFFD\uFFFD \uFFFD"},
    };
    // Each text goes into the message, view, object id and tag of its own finding, and below into
    // a tree line as well, so the index of a case is also the index of its finding and its row.
    std::vector<Finding> findings;
    for (const auto &c : cases)
        findings.push_back({&kDuplicateTagRule, FindingLevel::Warning, c.text,
                            {primitive(c.text, c.text, c.text, 2)}});
    MapReport hostile = report(findings, "<i>.conf");
    for (const auto &c : cases)
        hostile.result.tree.appendChild(ReportTree::kNone, c.text);
    const std::string page = written(writeHtml, {hostile});

    EXPECT_EQ(occurrences(page, "</script"), 2u); // the data element's end and the script's
    // An HTML comment opened inside a script can keep a later closing script tag from ending the
    // element, so the page may not contain the opening mark even within its data.
    EXPECT_EQ(page.find("<!--"), std::string::npos);
    for (const char *absent : {"http:", "https:", "<link", "@import", "url(", "<i>", "<script>alert"})
        EXPECT_EQ(page.find(absent), std::string::npos) << absent;
    EXPECT_TRUE(matchesOf(page, R"(<[^>]*\s(src|href)\s*=)", 0).empty()) << "an outside reference";
    EXPECT_NE(page.find("<h2>&lt;i&gt;.conf</h2>"), std::string::npos);

    const std::vector<QJsonObject> data = pageData(page);
    ASSERT_EQ(data.size(), 1u);
    const QJsonArray found = data[0]["findings"].toArray(), rows = data[0]["rows"].toArray();
    const QJsonArray texts = data[0]["texts"].toArray(), tree = data[0]["tree"].toArray();
    ASSERT_EQ(found.size(), std::ssize(cases));
    ASSERT_EQ(rows.size(), std::ssize(cases));
    for (qsizetype i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(i);
        const QString read = QString::fromStdString(cases[i].read);
        const QJsonArray row = rows[i].toArray();
        // Messages, views and tree lines are numbers that point into the texts array, while the
        // object id and tag stand in the row itself. The added tree lines are the last ones: with
        // 10 fixture nodes and 6 cases, case 0 is at 16 - 6 + 0 = 10.
        EXPECT_EQ(texts[found[i].toArray()[3].toInt()].toString(), read);
        EXPECT_EQ(texts[row[1].toInt()].toString(), read);
        EXPECT_EQ(row[2].toString(), read);
        EXPECT_EQ(row[4].toString(), read);
        EXPECT_EQ(texts[tree[tree.size() - std::ssize(cases) + i].toArray()[0].toInt()].toString(), read);
    }
}

// The rows are the places of the shown findings: a left-out rule's findings are gone, a
// finding without places is one row; each text is written once (a message that is also a tree
// line, a shared view); the tree keeps its shape.
TEST(HtmlWriter, RowsAndTreeAsData)
{
    const Finding placeless{&kUnlinkedViewRule, FindingLevel::Note, "Вид без связи", {}};
    const Finding stacked{&kStackedPrimitivesRule, FindingLevel::Warning, "(X:1,Y:2)", {primitive("Root", "s", "", 4)}};
    MapReport r = report({kDuplicate, stacked, kUnbound, placeless});
    r.disabled.add(&kStackedPrimitivesRule);
    r.baselineApplied = true;
    // There are four states for four findings, the second belonging to the left-out one. The shown
    // findings must therefore get Known, New and Known, written as 1, 0 and 1 in the third place
    // of their entries.
    r.states = {BaselineState::Known, BaselineState::New, BaselineState::New, BaselineState::Known};
    const std::vector<QJsonObject> data = pageData(written(writeHtml, {r}));
    ASSERT_EQ(data.size(), 1u);
    const QJsonObject &d = data[0];
    const auto compact = [&](const char *key) { return QJsonDocument(d[key].toArray()).toJson(QJsonDocument::Compact); };
    const QStringList texts{"Примитивы на карте", "Обнаруженные неточности",
                            "Дублирование тегов - 2 (следует уточнить в SCADA)", "DA.A", "Тип - Дверь. Вид - Root",
                            "Непривязанные теги - 1 (следует исправить в SCADA)", "Дублирование ObjectID - 0",
                            "AttachedView - 0", "Отстутвие связей между Видами - 0", "Root", "Дверь", "Root : Этаж 1",
                            "Вид без связи"};
    EXPECT_EQ(d["texts"].toArray(), QJsonArray::fromStringList(texts));
    // An entry is the rule, level, known mark and message. The rule is its place in the registry,
    // so it goes 0, 1, 5 past the left-out 2, and the rules array keeps its size of 6. The message
    // 3 is "DA.A", shared with the tree line. Rows number the findings by what is shown, so the
    // unbound one is 1, and the finding without places is the bare row [2].
    EXPECT_EQ(compact("findings"), R"([[0,1,1,3],[1,2,0,10],[5,0,1,12]])");
    EXPECT_EQ(compact("rows"),
              R"([[0,9,"id-1",10,"DA.A",10,-20,3,5],[0,11,"id-2",10,"DA.A",10,-20,7,9],[1,9,"id-3",10,"",10,-20,null,null],[2]])");
    EXPECT_EQ(d["rules"].toArray().size(), 6);
    const QJsonArray tree = d["tree"].toArray();
    ASSERT_EQ(tree.size(), 9); // without the left-out rule's section
    // The first number of a node is its text and the second its parent, with -1 at the top level.
    // Nodes after the dropped section move up by one, and parents are given in this new numbering.
    EXPECT_EQ(compact("tree"), R"([[0,-1,0],[1,-1,0],[2,1,0],[3,2,0],[4,3,0],[5,1,0],[6,1,0],[7,1,0],[8,1,0]])");
}

// Several maps in one page: each completed one has its section, time and data; a failed map
// shows its error and a skipped one its note, neither with data.
TEST(HtmlWriter, SeveralMapsAFailedAndASkippedOne)
{
    MapReport first = twoFindings();
    // A fixed offset of three hours keeps the expected time the same on a machine in another time
    // zone, and the page must show the run's own offset.
    first.result.startedAt = QDateTime(QDate(2026, 12, 17), QTime(9, 8, 6), QTimeZone(3 * 3600));
    MapReport second = report({kUnbound}, "second.conf");
    MapReport failed;
    failed.file = "gone.conf";
    failed.result.error = "Файл карты <не> найден";
    MapReport skipped;
    skipped.file = "again.conf";
    skipped.sameAs = "map.conf";
    const std::string page = written(writeHtml, {first, second, failed, skipped});
    EXPECT_EQ(occurrences(page, "<section class=\"map\">"), 4u);
    const std::vector<QJsonObject> data = pageData(page);
    ASSERT_EQ(data.size(), 2u);
    // Three rows are the two places of kDuplicate and the one of kUnbound; the second map has the
    // single place of kUnbound.
    EXPECT_EQ(data[0]["rows"].toArray().size(), 3);
    EXPECT_EQ(data[1]["rows"].toArray().size(), 1);
    for (const char *present :
         {"<h2>second.conf</h2>", "<p class=\"error\">Файл карты &lt;не&gt; найден</p>",
          "тот же файл, что и map.conf; пропущен", "Файл карты: map.conf; время анализа: "
                                                  "<time datetime=\"2026-12-17T09:08:06+03:00\">17.12.2026 09:08:06 UTC+03:00</time>"})
        EXPECT_NE(page.find(present), std::string::npos) << present;
    EXPECT_EQ(occurrences(page, "время анализа"), 1u); // only the run that has a time
    EXPECT_LT(page.find("<h2>map.conf</h2>"), page.find("<h2>second.conf</h2>"));
    EXPECT_LT(page.find("<h2>second.conf</h2>"), page.find("<h2>gone.conf</h2>"));
}

// The page's own words are Russian: with every kind of section (baseline column, a skipped
// map), what is left once markup, script, style and the map's own data are gone holds no
// English word.
TEST(HtmlWriter, OwnWordsAreRussian)
{
    MapReport withBaseline = twoFindings();
    withBaseline.baselineApplied = true;
    withBaseline.states = {BaselineState::Known, BaselineState::New};
    MapReport skipped;
    skipped.file = "again.conf";
    skipped.sameAs = "map.conf";
    std::string text = written(writeHtml, {withBaseline, skipped});
    EXPECT_NE(text.find("<html lang=\"ru\">"), std::string::npos);
    // The order of the cuts matters. Scripts and styles go with their contents before single tags
    // do, or their code would be left behind as text. The last two remove rule ids such as
    // duplicate-tag and file names such as map.conf, which are not words of the page.
    for (const char *cut : {R"(<script[^>]*>[\s\S]*?</script>)", R"(<style>[\s\S]*?</style>)", "<[^>]*>",
                            R"([a-z]+(-[a-z]+)+)", R"([\w.]+\.conf)"})
        text = replacedMatches(text, cut, " ");
    // Three letters is the least that counts as a word. Even "UTC" would be reported, but these
    // runs have no start time, so no time is shown.
    for (const std::string &word : matchesOf(text, "[A-Za-z]{3,}", 0))
        ADD_FAILURE() << word;
    // Searched in the text after the cuts, so a word that occurs just in the page's script or in
    // an attribute does not count as shown.
    for (const char *russian : {"Находки", "базовый список", "строка", "столбец", "пропущен", "сбросить", "« первая",
                                "последняя »", "поиск"})
        EXPECT_NE(text.find(russian), std::string::npos) << russian;
}

} // namespace
} // namespace mapanalyzer
