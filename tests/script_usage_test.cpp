/*
 * Checks the report section that lists the script names found in a map's lines. The table cases
 * hand lines straight to addScripts, which collects the names with ScriptUsageReport and lets
 * ReportBuilder put them into a tree; the tree is then compared as indented text. Two further
 * tests check that the section goes after nodes already there, and that a whole run splits the
 * file into lines by itself and puts this section last.
 */
#include "analysis/ReportBuilder.h"
#include "analysis/ScriptUsageReport.h"
#include "map/LocaleCollator.h"
#include "support/TestMaps.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace mapanalyzer {
namespace {

using test::treeLines;
using Strings = std::vector<std::string>;

// Has to stand above the case table: within one source file such constants are initialised from
// top to bottom, and the table copies this one.
const std::string kSection = "Используемые скрипты в Текстовое поле";

// An empty expected list means that no section is added at all. Two spaces stand for each level of
// depth, so a name with a blank of its own in front shows five: four of indent and one of the
// name.
struct ScriptCase {
    const char *name;
    Strings lines;
    Strings expected; // the whole tree afterwards
};

// gtest shows a case by this in test listings and failures.
void PrintTo(const ScriptCase &c, std::ostream *os) { *os << c.name; }

// A name is the text between the first > of the line and the < after it. In the line that opens
// with an Object tag, that > is directly followed by <, so the name is empty and Hidden is not
// listed. One LUA object or function brings up the section with its three subnodes, even empty
// ones; a TEXT function alone does not. Names that differ just in case count as one.
const ScriptCase kScriptCases[] = {
    {"one LUA object shows all three subnodes",
     {"<LVM_ObjectName>Obj1</LVM_ObjectName>"},
     {kSection, "  LUA-объекты", "    Obj1", "  LUA-функции", "  TEXT-функции"}},
    {"LUA functions alone are enough",
     {"<LVM_OnDataChanged>F</LVM_OnDataChanged>", "<OnDataChanged_TextFunc>T</OnDataChanged_TextFunc>"},
     {kSection, "  LUA-объекты", "  LUA-функции", "    F", "  TEXT-функции", "    T"}},
    {"TEXT functions alone show nothing", {"<OnDataChanged_TextFunc>T</OnDataChanged_TextFunc>"}, {}},
    {"no keyword", {"<Tag>LVM</Tag>", ""}, {}},
    {"an empty name adds nothing", {"<LVM_ObjectName></LVM_ObjectName>"}, {}},
    {"the first form of a name is kept",
     {"<LVM_ObjectName>Alpha</LVM_ObjectName>", "<LVM_ObjectName>ALPHA</LVM_ObjectName>",
      "<LVM_ObjectName>табло</LVM_ObjectName>", "<LVM_ObjectName>ТАБЛО</LVM_ObjectName>"},
     {kSection, "  LUA-объекты", "    Alpha", "    табло", "  LUA-функции", "  TEXT-функции"}},
    {"sorted, not in file order",
     {"<LVM_ObjectName>Zeta</LVM_ObjectName>", "<LVM_ObjectName>alpha</LVM_ObjectName>",
      "<LVM_ObjectName>Beta</LVM_ObjectName>"},
     {kSection, "  LUA-объекты", "    alpha", "    Beta", "    Zeta", "  LUA-функции", "  TEXT-функции"}},
    {"a line without > adds nothing", {"LVM_ObjectName=Obj"}, {}},
    {"a name without a closing < runs to the line end",
     {"LVM_ObjectName>Obj rest "},
     {kSection, "  LUA-объекты", "    Obj rest ", "  LUA-функции", "  TEXT-функции"}},
    {"blanks are kept",
     {"<LVM_ObjectName> spaced </LVM_ObjectName>"},
     {kSection, "  LUA-объекты", "     spaced ", "  LUA-функции", "  TEXT-функции"}},
    {"the first > of the line counts",
     {"<Object id=\"1\"><LVM_ObjectName>Hidden</LVM_ObjectName>", "<LVM_ObjectName a=\"x\">Seen</LVM_ObjectName>"},
     {kSection, "  LUA-объекты", "    Seen", "  LUA-функции", "  TEXT-функции"}},
    {"one line feeds several lists",
     {"<S LVM_ObjectName=\"1\" LVM_OnDataChanged=\"1\" OnDataChanged_TextFunc=\"1\">Both</S>"},
     {kSection, "  LUA-объекты", "    Both", "  LUA-функции", "    Both", "  TEXT-функции", "    Both"}},
    {"keywords are case-sensitive", {"<lvm_objectname>x</lvm_objectname>", "<LVM_OBJECTNAME>y</LVM_OBJECTNAME>"}, {}},
};

// The scripts section as a run adds it to `tree`.
void addScripts(const std::vector<QString> &lines, ReportTree &tree)
{
    // Shared by the collector and the builder, so it is declared before them and outlives both.
    // Just the tree is left when the function returns.
    const LocaleCollator collator;
    HiddenLog log;
    ReportBuilder(tree, log, collator).addScripts(ScriptUsageReport(collator).collect(lines));
}

class ScriptUsageSection : public testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptUsageSection, Section)
{
    std::vector<QString> lines;
    for (const std::string &line : GetParam().lines)
        lines.push_back(QString::fromStdString(line));
    ReportTree tree;
    addScripts(lines, tree);
    EXPECT_EQ(treeLines(tree), GetParam().expected);
    // An empty tree has no first node to ask about. Where there is a section, it must start out
    // collapsed.
    if (!tree.empty())
        EXPECT_FALSE(tree.expanded(tree.firstChild(ReportTree::kNone)));
}

// The case name becomes part of the test name, and gtest needs these to be unique within the
// suite.
INSTANTIATE_TEST_SUITE_P(Cases, ScriptUsageSection, testing::ValuesIn(kScriptCases),
                         [](const auto &info) { return test::caseName(info.param.name); });

TEST(ScriptUsageReport, SectionGoesAfterTheExistingNodes)
{
    ReportTree tree;
    // A child of kNone is a node of the top level, so the section is expected beside it and not
    // beneath it.
    tree.appendChild(ReportTree::kNone, "Примитивы на карте");
    addScripts({QStringLiteral("<LVM_OnDataChanged>f</LVM_OnDataChanged>")}, tree);
    EXPECT_EQ(treeLines(tree), (Strings{"Примитивы на карте", kSection, "  LUA-объекты", "  LUA-функции", "    f",
                                        "  TEXT-функции"}));
}

TEST(ScriptUsageReport, RunReadsTheFileAsLines)
{
    // Names on lines of their own, whatever the XML structure; CR, LF and CR LF all end lines.
    const std::string map = "<?xml version=\"1.0\"?>\r\n<Configuration><Container title=\"R\">\r"
                            "<Object type=\"" + std::string(test::kStatus) + "\" id=\"1\">\n"
                            "<LVM_ObjectName>Табло</LVM_ObjectName>\r\n"
                            "<!-- <LVM_OnDataChanged>Закомментировано</LVM_OnDataChanged> -->\n"
                            "</Object></Container></Configuration>";
    const test::RunOutput out = test::runMap(map);
    ASSERT_TRUE(out.result.completed()) << out.result.error;
    // The title is not part of these lines and the indent counts from below it, hence two spaces
    // before a name here and four in the table. The name inside the XML comment is listed too: the
    // first > of its line is the one that closes the LVM_OnDataChanged tag.
    EXPECT_EQ(test::linesBelow(out.result.tree, kSection),
              (Strings{"LUA-объекты", "  Табло", "LUA-функции", "  Закомментировано", "TEXT-функции"}));
    EXPECT_EQ(out.lines.back(), "  TEXT-функции") << "the last section of the run";
}

} // namespace
} // namespace mapanalyzer
