/*
 * Checks the section that a finding rule adds to the report: its heading, count, advice and the
 * lines below it. The first four rules run from tables of hand-made records, which findings()
 * takes through registry, walk order, analysis and report builder, so no map is parsed. Links
 * between views need a view tree, so those cases and the last two tests build map text and run the
 * whole analysis with runMap(). Section checks from both ways go through sectionLines(), which
 * finds a section by its rule and not by its text. Lines are compared whole, so a change of
 * wording, indent or order fails a test.
 */
#include "analysis/FindingsReport.h"
#include "analysis/ReportBuilder.h"
#include "analysis/rules/DuplicateObjectIdRule.h"
#include "analysis/rules/DuplicateTagRule.h"
#include "analysis/rules/RepairedViewReferenceRule.h"
#include "analysis/rules/StackedPrimitivesRule.h"
#include "analysis/rules/UnboundTagRule.h"
#include "analysis/rules/UnlinkedViewRule.h"
#include "map/LocaleCollator.h"
#include "support/TestMaps.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace mapanalyzer {
namespace {

using namespace test;
using Strings = std::vector<std::string>;

// The node's text, then its subtree one level deeper.
Strings nodeWithSubtree(const ReportTree &tree, ReportTree::NodeId node)
{
    // The heading goes in without indent and the subtree follows with two more spaces per line, so
    // a grandchild that subtreeLines() already indents by two ends up at four.
    Strings lines{std::string(tree.text(node))};
    for (const std::string &line : subtreeLines(tree, node))
        lines.push_back("  " + line);
    return lines;
}

// The rule's section of "Обнаруженные неточности", as the links found it.
Strings sectionLines(const ReportTree &tree, const FindingLinks &links, const Rule &rule)
{
    const ReportTree::NodeId node = links.section(&rule);
    // A rule without a section gives a marker line with its id instead of reading the text of
    // kNone, so the comparison fails and names the rule.
    if (node == ReportTree::kNone)
        return {"<no section " + std::string(rule.id) + ">"};
    return nodeWithSubtree(tree, node);
}

// The findings report alone, over a registry built by hand (in the given order, unsorted)
// and a root view without sub-views.
struct Findings {
    // Filled in the order the records are given; indexes such as {0, 1, 2} in a test count from
    // the first record added.
    ObjectRegistry registry;
    RecordOrder order;
    ViewList views;
    ReportTree tree;
    LocaleCollator collator;
    ReportTree::NodeId findings = ReportTree::kNone;
    FindingLinks links;
    // The raw result of the analysis, kept beside the tree so that totals can be compared with
    // printed counts.
    FindingsReport::Outcome outcome;

    Strings section(const Rule &rule) const { return sectionLines(tree, links, rule); }
};

// Runs the steps in the order they depend on each other: records go in, the walk order is taken
// from the filled registry, the analysis uses both with the view list, and the builder turns its
// findings into tree nodes. repairsWritten goes to the analysis and to the builder, so both see
// the same state.
std::unique_ptr<Findings> findings(const std::vector<Rec> &recs, const std::vector<RecIndex> &repaired = {},
                                   bool repairsWritten = true)
{
    // On the heap, so the registry, order, views, tree and collator keep their addresses when the
    // result is returned.
    auto f = std::make_unique<Findings>();
    addRecords(f->registry, recs);
    f->views.add("Root", "Root", "R");
    f->order = f->registry.walkOrder();
    f->outcome = FindingsReport(f->registry, f->order, f->views).analyse(repaired, repairsWritten);
    HiddenLog log;
    ReportBuilder builder(f->tree, log, f->collator);
    f->findings = builder.addFindings(f->outcome.findings, repairsWritten);
    // Read after addFindings(), which adds the sections that the links point to.
    f->links = builder.links();
    return f;
}

// The count of a section text "<label> - N[ (advice)]".
std::int64_t countIn(const std::string &sectionText)
{
    // Starts just past the first " - "; stoll stops at the first character that is not a digit, so
    // "Дублирование тегов - 2 (следует уточнить в SCADA)" gives 2.
    return std::stoll(sectionText.substr(sectionText.find(" - ") + 3));
}

// One table row: the records to analyse and the full text wanted for the rule's section. Fields
// that a row leaves out keep the defaults of Rec, which the expected lines show as type Дверь on
// view V1.
struct SectionCase {
    const char *name;
    std::vector<Rec> recs;
    Strings expected; // the section node and its subtree
};

// gtest shows a case by this in test listings and failures.
void PrintTo(const SectionCase &c, std::ostream *os) { *os << c.name; }

// Section 1: tags bound more than once.
const SectionCase kDuplicateTagCases[] = {
    {"every tag once", {{.tags = {"A"}}, {.tags = {"B"}}}, {"Дублирование тегов - 0"}},
    {"two records with A and B report only A",
     {{.tags = {"A", "B"}, .vid = "V1"}, {.tags = {"A", "B"}, .vid = "V2"}},
     {"Дублирование тегов - 2 (следует уточнить в SCADA)", "  A", "    Тип - Дверь. Вид - V1",
      "    Тип - Дверь. Вид - V2"}},
    {"a unique first tag does not hide the second",
     {{.tags = {"A", "B"}, .vid = "V1"}, {.tags = {"B"}, .vid = "V2"}},
     {"Дублирование тегов - 2 (следует уточнить в SCADA)", "  B", "    Тип - Дверь. Вид - V1",
      "    Тип - Дверь. Вид - V2"}},
    {"the shorter record first",
     {{.tags = {"B"}, .vid = "V2"}, {.tags = {"A", "B"}, .vid = "V1"}},
     {"Дублирование тегов - 2 (следует уточнить в SCADA)", "  B", "    Тип - Дверь. Вид - V2",
      "    Тип - Дверь. Вид - V1"}},
    {"a record found through one tag is not found through another",
     {{.tags = {"A", "B"}, .vid = "V1"}, {.tags = {"A"}, .vid = "V2"}, {.tags = {"B"}, .vid = "V3"}},
     {"Дублирование тегов - 2 (следует уточнить в SCADA)", "  A", "    Тип - Дверь. Вид - V1",
      "    Тип - Дверь. Вид - V2"}},
    {"across types in registry order",
     {{.tags = {"T"}, .vid = "V1"}, {.type = kLamp, .tags = {"T"}, .vid = "V2"}, {.tags = {"T"}, .vid = "V3"}},
     {"Дублирование тегов - 3 (следует уточнить в SCADA)", "  T", "    Тип - Дверь. Вид - V1",
      "    Тип - Дверь. Вид - V3", "    Тип - Упр1.(Лампа). Вид - V2"}},
    {"empty entries are no tags",
     {{.tags = {"", "A"}, .vid = "V1"}, {.tags = {"", "A"}, .vid = "V2"}, {.tags = {""}, .vid = "V3"}},
     {"Дублирование тегов - 2 (следует уточнить в SCADA)", "  A", "    Тип - Дверь. Вид - V1",
      "    Тип - Дверь. Вид - V2"}},
    {"one record naming a tag twice", {{.tags = {"A", "A"}}}, {"Дублирование тегов - 0"}},
    {"tag-less and unnamed types are not searched",
     {{.type = kVideo, .tags = {"T"}}, {.type = kWeb, .tags = {"T"}}, {.type = kUnknown, .tags = {"T"}},
      {.type = kAttachedKind, .tags = {"T"}}, {.tags = {"T"}, .vid = "V9"}},
     {"Дублирование тегов - 0"}},
    {"searches started from unsearched types still report",
     {{.type = kUnknown, .tags = {"T"}}, {.tags = {"T"}, .vid = "V1"}, {.type = kLamp, .tags = {"T"}, .vid = "V2"}},
     {"Дублирование тегов - 2 (следует уточнить в SCADA)", "  T", "    Тип - Дверь. Вид - V1",
      "    Тип - Упр1.(Лампа). Вид - V2"}},
    {"two duplicate tags",
     {{.tags = {"A"}, .vid = "V1"}, {.tags = {"B"}, .vid = "V2"}, {.tags = {"A"}, .vid = "V3"},
      {.tags = {"B"}, .vid = "V4"}},
     {"Дублирование тегов - 4 (следует уточнить в SCADA)", "  A", "    Тип - Дверь. Вид - V1",
      "    Тип - Дверь. Вид - V3", "  B", "    Тип - Дверь. Вид - V2", "    Тип - Дверь. Вид - V4"}},
};

// The count is of records listed, not of tags: A on two records and B on two others gives 4. A
// record already listed under one tag is not used again for another, so with records {A, B}, {A}
// and {B} the first two go under A, B is left with one record, and the count is 2.
class DuplicateTags : public testing::TestWithParam<SectionCase> {};
// Two different records are needed, so one record with {"A", "A"} counts 0. Records of one type
// are listed together: door V1, lamp V2, door V3 come out as V1, V3, V2.
TEST_P(DuplicateTags, Section1)
{
    const auto f = findings(GetParam().recs);
    EXPECT_EQ(f->section(kDuplicateTagRule), GetParam().expected);
    // The total is kept apart from the printed text, under the rule's address. Checking it against
    // the number in the expected heading lets a row state the count once.
    EXPECT_EQ(f->outcome.totals[&kDuplicateTagRule], countIn(GetParam().expected[0]));
}
// gtest accepts only ASCII letters, digits and underscores in a parameter name and wants the names
// unique, so the row's phrase goes through caseName.
INSTANTIATE_TEST_SUITE_P(Cases, DuplicateTags, testing::ValuesIn(kDuplicateTagCases),
                         [](const auto &info) { return test::caseName(info.param.name); });

// Section 2: primitives with an unbound tag.
const SectionCase kUnboundCases[] = {
    {"none", {{.tags = {"A"}}}, {"Непривязанные теги - 0"}},
    {"one empty entry among several counts once; no entries do not count",
     {{.tags = {"", "", "X"}, .vid = "V2"}, {.type = kButton, .tags = {}, .vid = "V1"}},
     {"Непривязанные теги - 1 (следует исправить в SCADA)", "  V2", "    Дверь"}},
    {"two of one type on one view count twice but show once",
     {{.tags = {""}, .vid = "V1"}, {.tags = {""}, .vid = "V1"}},
     {"Непривязанные теги - 2 (следует исправить в SCADA)", "  V1", "    Дверь"}},
    {"views in registry order, types below",
     {{.tags = {""}, .vid = "V2"}, {.type = kLamp, .tags = {""}, .vid = "V1"}, {.tags = {""}, .vid = "V1"}},
     {"Непривязанные теги - 3 (следует исправить в SCADA)", "  V2", "    Дверь", "  V1", "    Дверь",
      "    Упр1.(Лампа)"}},
    {"tag-less and unnamed types are left out",
     {{.type = kVideo, .tags = {""}}, {.type = kWeb, .tags = {""}}, {.type = kUnknown, .tags = {""}}},
     {"Непривязанные теги - 0"}},
    {"a view path splits at its own separators",
     {{.tags = {""}, .vid = "Root : A~B"}},
     {"Непривязанные теги - 1 (следует исправить в SCADA)", "  Root : A", "    B", "      Дверь"}},
};

// The count is of primitives, while the lines show the distinct types on a view: two doors with an
// empty tag on V1 give 2 above a single Дверь. A record adds 1 however many of its entries are
// empty, and a record without entries adds nothing.
class UnboundTags : public testing::TestWithParam<SectionCase> {};
// A view path becomes nested nodes at "~" and not at " : ", so "Root : A~B" gives a node "Root :
// A", then B, then the type.
TEST_P(UnboundTags, Section2AndLabel)
{
    const auto f = findings(GetParam().recs);
    EXPECT_EQ(f->section(kUnboundTagRule), GetParam().expected);
    EXPECT_EQ(f->outcome.totals[&kUnboundTagRule], countIn(GetParam().expected[0]));
    // The outcome also holds this total as a field of its own, and the two must agree.
    EXPECT_EQ(f->outcome.unbound, f->outcome.totals[&kUnboundTagRule]);
}
INSTANTIATE_TEST_SUITE_P(Cases, UnboundTags, testing::ValuesIn(kUnboundCases),
                         [](const auto &info) { return test::caseName(info.param.name); });

// Section 3: primitives stacked on one spot.
const SectionCase kStackedCases[] = {
    {"never at the origin", {{.tags = {"a"}}, {.type = kLamp, .tags = {"b"}}}, {"Сдвоенные примитивы - 0"}},
    {"different types on one spot",
     {{.tags = {"T1"}, .x = 10, .y = 20}, {.type = kStatus, .tags = {"T2"}, .x = 10, .y = 20}},
     {"Сдвоенные примитивы - 2 (следует исправить в SCADA)", "  (X:10,Y:20) V1", "    Тип - Дверь. Тег - T1",
      "    Тип - Статус. Тег - T2"}},
    {"equal Transformation stacks",
     {{.tags = {"a"}, .x = 1, .y = 1, .transformation = "R"}, {.tags = {"b"}, .x = 1, .y = 1, .transformation = "R"}},
     {"Сдвоенные примитивы - 2 (следует исправить в SCADA)", "  (X:1,Y:1) V1", "    Тип - Дверь. Тег - a",
      "    Тип - Дверь. Тег - b"}},
    {"different Transformation does not",
     {{.tags = {"a"}, .x = 1, .y = 1, .transformation = "R"}, {.tags = {"b"}, .x = 1, .y = 1}},
     {"Сдвоенные примитивы - 0"}},
    {"different views do not",
     {{.tags = {"a"}, .vid = "V1", .x = 1, .y = 1}, {.tags = {"b"}, .vid = "V2", .x = 1, .y = 1}},
     {"Сдвоенные примитивы - 0"}},
    {"only X equal does not", {{.x = 3, .y = 1}, {.x = 3, .y = 2}}, {"Сдвоенные примитивы - 0"}},
    {"negative coordinates and the first tag",
     {{.tags = {"a", "z"}, .x = -5, .y = -7}, {.tags = {"", "b"}, .x = -5, .y = -7}, {.tags = {"c"}, .x = -5, .y = -7}},
     {"Сдвоенные примитивы - 3 (следует исправить в SCADA)", "  (X:-5,Y:-7) V1", "    Тип - Дверь. Тег - a",
      "    Тип - Дверь. Тег - ", "    Тип - Дверь. Тег - c"}},
    {"an unnamed type starts a search but is not listed",
     {{.type = kUnknown, .tags = {"u"}, .x = 5, .y = 5}, {.tags = {"a"}, .x = 5, .y = 5}, {.tags = {"b"}, .x = 5, .y = 5}},
     {"Сдвоенные примитивы - 2 (следует исправить в SCADA)", "  (X:5,Y:5) V1", "    Тип - Дверь. Тег - a",
      "    Тип - Дверь. Тег - b"}},
};

// Records stack when view, X, Y and Transformation all match; the type does not matter, so a door
// and a status at (10,20) on V1 give 2. The point (0,0), where records lie when a row names no
// coordinates, is left out.
class StackedPrimitives : public testing::TestWithParam<SectionCase> {};
// A listed record shows its first tag even if that is empty: {"", "b"} at (-5,-7) prints "Тег - "
// and not b. An unnamed type is neither listed nor counted, so one such record with two doors at
// (5,5) gives 2.
TEST_P(StackedPrimitives, Section3)
{
    const auto f = findings(GetParam().recs);
    EXPECT_EQ(f->section(kStackedPrimitivesRule), GetParam().expected);
    EXPECT_EQ(f->outcome.totals[&kStackedPrimitivesRule], countIn(GetParam().expected[0]));
}
INSTANTIATE_TEST_SUITE_P(Cases, StackedPrimitives, testing::ValuesIn(kStackedCases),
                         [](const auto &info) { return test::caseName(info.param.name); });

// Section 4: object identifiers used more than once.
const SectionCase kDuplicateIdCases[] = {
    {"unique identifiers", {{.id = "A"}, {.id = "B"}}, {"Дублирование ObjectID - 0"}},
    {"two records with one identifier",
     {{.tags = {"T1"}, .vid = "V1", .x = 1, .y = 1, .id = "X"}, {.tags = {"T2"}, .vid = "V2", .x = 2, .y = 2, .id = "X"}},
     {"Дублирование ObjectID - 2 (следует нажать FixObjID)", "  Дверь", "    X", "      V1. T1", "      V2. T2"}},
    {"records at the origin are searched too",
     {{.tags = {"T1"}, .vid = "V1", .id = "X"}, {.tags = {"T2"}, .vid = "V2", .id = "X"}},
     {"Дублирование ObjectID - 2 (следует нажать FixObjID)", "  Дверь", "    X", "      V1. T1", "      V2. T2"}},
    {"types without a catalogue name are searched",
     {{.type = kAttachedKind, .tags = {""}, .vid = "V1", .id = "Y"},
      {.type = kAttachedKind, .tags = {""}, .vid = "V2", .id = "Y"}},
     {"Дублирование ObjectID - 2 (следует нажать FixObjID)", "  ", "    Y", "      V1. ", "      V2. "}},
    {"empty identifiers are reported together",
     {{.tags = {"a"}, .vid = "V1", .id = ""}, {.tags = {"b"}, .vid = "V2", .id = ""}, {.tags = {"c"}, .vid = "V3", .id = ""}},
     {"Дублирование ObjectID - 3 (следует нажать FixObjID)", "  Дверь", "    ", "      V1. a", "      V2. b",
      "      V3. c"}},
    {"letter case makes identifiers differ", {{.id = "abc"}, {.id = "ABC"}}, {"Дублирование ObjectID - 0"}},
    {"across types under the first record's type",
     {{.tags = {"a"}, .vid = "V1", .id = "Z"}, {.type = kLamp, .tags = {"b"}, .vid = "V2", .id = "Z"}},
     {"Дублирование ObjectID - 2 (следует нажать FixObjID)", "  Дверь", "    Z", "      V1. a", "      V2. b"}},
    {"two identifiers share the type node",
     {{.tags = {"a"}, .id = "X"}, {.tags = {"b"}, .id = "W"}, {.tags = {"c"}, .id = "X"}, {.tags = {"d"}, .id = "W"}},
     {"Дублирование ObjectID - 4 (следует нажать FixObjID)", "  Дверь", "    X", "      V1. a", "      V1. c",
      "    W", "      V1. b", "      V1. d"}},
};

// This rule also covers records at the origin, which the stacking rule leaves out, and types
// without a catalogue name, which the tag rule leaves out; their type node has no text. A group
// stands under the type of its first record, so Z on a door and a lamp shows both under Дверь.
class DuplicateObjectIds : public testing::TestWithParam<SectionCase> {};
// Groups come in the order of their first records: ids X, W, X, W on tags a, b, c, d give X with a
// and c, then W with b and d, under one Дверь node and with a count of 4.
TEST_P(DuplicateObjectIds, Section4AndFixObjId)
{
    const auto f = findings(GetParam().recs);
    EXPECT_EQ(f->section(kDuplicateObjectIdRule), GetParam().expected);
    EXPECT_EQ(f->outcome.totals[&kDuplicateObjectIdRule], countIn(GetParam().expected[0]));
    // An expected text longer than its heading means that duplicates were listed, and the flag
    // must be set in just those rows.
    EXPECT_EQ(f->outcome.fixObjIdEnabled, GetParam().expected.size() > 1);
}
INSTANTIATE_TEST_SUITE_P(Cases, DuplicateObjectIds, testing::ValuesIn(kDuplicateIdCases),
                         [](const auto &info) { return test::caseName(info.param.name); });

// This section counts the repaired records handed in instead of searching for them: the same three
// records give 0 with an empty list and 3 with indexes 0, 1 and 2. The heading has no lines below
// it.
TEST(FindingsReport, RepairedViewReferences)
{
    // Each inner brace sets just the first field of Rec, its type.
    const std::vector<Rec> three{{kAttachedKind}, {kAttachedKind}, {kAttachedKind}};
    EXPECT_EQ(findings(three, {})->section(kRepairedViewReferenceRule), (Strings{"AttachedView - 0"}));
    EXPECT_EQ(findings(three, {0, 1, 2})->section(kRepairedViewReferenceRule), (Strings{"AttachedView - 3 (исправлено)"}));
    // With repairsWritten false the count stays 3; only the note in brackets goes.
    EXPECT_EQ(findings(three, {0, 1, 2}, false)->section(kRepairedViewReferenceRule), (Strings{"AttachedView - 3"})) << "nothing was saved";
    EXPECT_EQ(findings(three, {0, 1, 2})->outcome.totals[&kRepairedViewReferenceRule], 3);
}

TEST(FindingsReport, EmptyRegistry)
{
    const auto f = findings({});
    // The parentheses around Strings{...} are needed because the preprocessor would otherwise
    // split the macro's arguments at the commas inside the braces.
    EXPECT_EQ(subtreeLines(f->tree, f->findings),
              (Strings{"Дублирование тегов - 0", "Непривязанные теги - 0", "Сдвоенные примитивы - 0",
                       "Дублирование ObjectID - 0", "AttachedView - 0", "Отстутвие связей между Видами - 0"}));
    EXPECT_EQ(f->outcome.unbound, 0);
    EXPECT_FALSE(f->outcome.fixObjIdEnabled);
    // Goes through the registered rules and not the headings above, so a rule added to the
    // registry is checked here too.
    for (const Rule *rule : RuleRegistry::builtIn())
        EXPECT_EQ(f->outcome.totals[rule], 0) << rule->id;
}

// A search leaves its candidate lists shorter (here the unnamed record's search of A and of the
// spot empties them); a second search of the same key must still find what the first found.
TEST(FindingsReport, ASearchRunAgainFindsTheSameRecords)
{
    ObjectRegistry registry;
    // The three records share tag, spot and id, so a key gives one group at most. Index 2 alone
    // has an unnamed type.
    addRecords(registry, {{.tags = {"A"}, .x = 5, .y = 5, .id = "I"},
                          {.tags = {"A"}, .x = 5, .y = 5, .id = "I"},
                          {.type = kUnknown, .tags = {"A"}, .x = 5, .y = 5, .id = "I"}});
    const RecordOrder order = registry.walkOrder();
    ViewList views;
    views.add("Root", "Root", "R");
    // One report object serves all the searches below; a new one for each would start with full
    // candidate lists and test nothing.
    FindingsReport report(registry, order, views);
    using Sets = std::vector<std::vector<RecIndex>>;
    // Copies the record indexes out of the callback, keeping the order of groups and of records
    // within them, so that two searches can be compared afterwards.
    const auto found = [&](SharedKey key) {
        Sets sets;
        report.forEachShared(key, [&](const RecordSearch::Shared &shared) {
            sets.emplace_back();
            for (const FindingsReport::Candidate &c : shared.records)
                sets.back().push_back(c.rec);
        });
        return sets;
    };
    // Record 2 drops out of the tag and spot groups because its type is unnamed, but stays in the
    // id group.
    for (const auto &[key, expected] : {std::pair{SharedKey::Tag, Sets{{0, 1}}}, std::pair{SharedKey::Spot, Sets{{0, 1}}},
                                        std::pair{SharedKey::Id, Sets{{0, 1, 2}}}}) {
        // Puts the key's number into a failure message, since the same two expectations serve all
        // three keys.
        SCOPED_TRACE(static_cast<int>(key));
        EXPECT_EQ(found(key), expected);
        EXPECT_EQ(found(key), expected) << "searched again";
    }
}

// Section 6 needs the view tree: whole runs on small maps.
struct ViewCase {
    const char *name;
    std::string body; // of the root view "Root"
    // The heading with its count, then a line per unlinked view with the path of the view around
    // it and its own title.
    Strings expected;
};

// gtest finds this overload by argument-dependent lookup, so it has to stay in the namespace of
// ViewCase.
void PrintTo(const ViewCase &c, std::ostream *os) { *os << c.name; }

// Makes an object that names the view with this id in its AttachedView element. Its type does not
// count as a signal primitive, so a view that holds nothing but a link is not reported for it.
std::string linkTo(const std::string &id)
{
    return object({.type = kStatus, .tag = "link-" + id, .extra = "<Notification/><AttachedView>" + id + "</AttachedView>"});
}
// Has to stand above the table: objects at namespace scope in one source file are initialised in
// order of definition, and the rows read this one.
const std::string kDoorObject = object({.type = kDoor, .tag = "door"});

// A sub-view is reported when the view around it holds no link to its id and a signal primitive
// lies somewhere inside it. The search goes on into linked views only, so one absent link is not
// reported again further down. In the last row A has no link, B is linked and entered, C inside it
// has no link, and neither has D: 3 lines, with C under "Root : B".
const ViewCase kViewCases[] = {
    {"an unlinked sub-view with a signal primitive", view("S", "s1", kDoorObject),
     {"Отстутвие связей между Видами - 1 (следует исправить в SCADA)", "  Root с подвидом S"}},
    {"a linked sub-view", linkTo("s1") + view("S", "s1", kDoorObject), {"Отстутвие связей между Видами - 0"}},
    {"a linked sub-view is descended into",
     linkTo("s1") + view("S", "s1", view("SS", "s2", object({.type = kIntercom, .tag = "i"}))),
     {"Отстутвие связей между Видами - 1 (следует исправить в SCADA)", "  Root : S с подвидом SS"}},
    {"signals only in a nested sub-view; the unlinked view is not descended into",
     view("S", "s1", view("SS", "s2", kDoorObject)),
     {"Отстутвие связей между Видами - 1 (следует исправить в SCADA)", "  Root с подвидом S"}},
    {"no signal primitives", view("S", "s1", object({.type = kStatus, .tag = "st"}) + object({.type = kLamp, .tag = "l"})),
     {"Отстутвие связей между Видами - 0"}},
    {"a signal primitive nested in another object",
     view("S", "s1", object({.type = kStatus, .tag = "st", .extra = object({.type = kFire, .tag = "f"})})),
     {"Отстутвие связей между Видами - 1 (следует исправить в SCADA)", "  Root с подвидом S"}},
    {"links compare exactly", linkTo("S1") + view("S", "s1", kDoorObject),
     {"Отстутвие связей между Видами - 1 (следует исправить в SCADA)", "  Root с подвидом S"}},
    {"a link from another view does not count",
     view("A", "a", linkTo("b")) + view("B", "b", kDoorObject),
     {"Отстутвие связей между Видами - 1 (следует исправить в SCADA)", "  Root с подвидом B"}},
    {"several in document order",
     view("A", "a", kDoorObject) + linkTo("b") + view("B", "b", view("C", "c", kDoorObject)) + view("D", "d", kDoorObject),
     {"Отстутвие связей между Видами - 3 (следует исправить в SCADA)", "  Root с подвидом A",
      "  Root : B с подвидом C", "  Root с подвидом D"}},
};

class UnlinkedViews : public testing::TestWithParam<ViewCase> {};
TEST_P(UnlinkedViews, TheirSection)
{
    const RunOutput out = runMap(mapXml(GetParam().body));
    // Ends the test with the run's error, so the section is compared only after a completed run.
    ASSERT_TRUE(out.result.completed()) << out.result.error;
    const ReportTree &tree = out.result.tree;
    EXPECT_EQ(sectionLines(tree, out.result.findingLinks, kUnlinkedViewRule), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Cases, UnlinkedViews, testing::ValuesIn(kViewCases),
                         [](const auto &info) { return test::caseName(info.param.name); });

// V2 is listed before V1 although V1 stands first in the map: in a whole run the records reach the
// duplicate search reordered, whereas findings() keeps them as added.
TEST(FindingsReport, SeesTheOrderTheInventoryLeft)
{
    const RunOutput out = runMap(mapXml(view("V1", "1", object({.tag = "T"})) + view("V2", "2", object({.tag = "T"}))));
    const ReportTree &tree = out.result.tree;
    EXPECT_EQ(sectionLines(tree, out.result.findingLinks, kDuplicateTagRule),
              (Strings{"Дублирование тегов - 2 (следует уточнить в SCADA)", "  T", "    Тип - Дверь. Вид - Root : V2",
                       "    Тип - Дверь. Вид - Root : V1"}));
}

// A map with one empty view must complete and show the same six zero headings as the empty
// registry, here under the node found by its title.
TEST(FindingsReport, MapWithoutPrimitives)
{
    const RunOutput out = runMap(mapXml(view("A", "a", "")));
    ASSERT_TRUE(out.result.completed()) << out.result.error;
    const ReportTree &tree = out.result.tree;
    const ReportTree::NodeId node = findNode(tree, "Обнаруженные неточности");
    EXPECT_TRUE(tree.expanded(node));
    EXPECT_EQ(subtreeLines(tree, node),
              (Strings{"Дублирование тегов - 0", "Непривязанные теги - 0", "Сдвоенные примитивы - 0",
                       "Дублирование ObjectID - 0", "AttachedView - 0", "Отстутвие связей между Видами - 0"}));
    EXPECT_EQ(out.result.primitives, 0u);
    EXPECT_EQ(out.result.unbound, 0);
    EXPECT_FALSE(out.result.fixObjIdEnabled);
    EXPECT_TRUE(out.result.clean());
}

} // namespace
} // namespace mapanalyzer
