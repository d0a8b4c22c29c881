// A rule defined here and added through a registry alone reaches every place that lists rules:
// the report tree, JSON, SARIF's rules, --help and --disable/--enable.
#include "analysis/FindingsReport.h"
#include "analysis/rules/Rule.h"
#include "analysis/rules/RuleRegistry.h"
#include "cli/CommandLine.h"
#include "output/JsonReport.h"
#include "output/SarifReport.h"
#include "support/TestMaps.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace mapanalyzer {
namespace {

using namespace test;

// Declared ahead because the two need each other: the rule's initialiser takes this function's
// address, and the function's body builds its findings from the rule.
void detectOrigins(const RuleInput &input, std::vector<Finding> &out);

// The throw-away rule: a primitive at the origin.
constexpr Rule kOriginRule{
    .id = "test-origin",
    .level = FindingLevel::Note,
    .title = "Примитивы в начале координат - ",
    .advice = " (проверка)",
    .countsForExit = false,
    .onByDefault = false,
    .layout = SectionLayout::Lines,
    .text = {
        .name = "TestOrigin",
        .shortDescription = "A primitive stands at the origin.",
        .fullDescription = "A primitive stands at X 0, Y 0.",
        .help = "Nothing: the rule exists for a test.",
        .russianTitle = "Примитив в начале координат.",
    },
    .progressAfter = 0,
    .detect = detectOrigins,
};

void detectOrigins(const RuleInput &input, std::vector<Finding> &out)
{
    const ObjectRegistry &registry = input.report.registry();
    // Walks the records in registry order, so the finding for o1 comes before the one for o2. The
    // tree test relies on that when it looks at the section's first child.
    for (RecIndex i = 0; i < registry.recordCount(); ++i)
        if (registry.rec(i).x == 0 && registry.rec(i).y == 0)
            out.push_back(kOriginRule.finding("origin " + std::string(registry.text(registry.rec(i).id)),
                                              input.report.primitive(i)));
}

// Results are looked up by the address of kOriginRule, which has static storage and so stays valid
// for all the tests. The built-in registry stays without the rule, as the help test checks.
const RuleRegistry kWithOrigin = RuleRegistry::builtIn().with(kOriginRule);

// Two primitives at the origin among the usual findings.
const std::string kMap = mapXml(everyRuleBody() + object({.tag = "DA.O1", .id = "o1"}) + object({.tag = "DA.O2", .id = "o2"}));

// The file name is a fixed label; no file of that name is opened here.
MapReport reportOf(const RunOutput &run)
{
    MapReport report;
    report.file = "map.conf";
    report.result = run.result;
    return report;
}

TEST(AddedRule, ItsSectionFollowsTheBuiltInOnesWithItsFindings)
{
    // The rule is off by default, so all() is needed to make it run. The same registry is passed
    // beside the rule set.
    const RunOutput run = runMap(kMap, kWithOrigin.all(), kWithOrigin);
    ASSERT_TRUE(run.result.completed()) << run.result.error;
    const ReportTree &tree = run.result.tree;
    const ReportTree::NodeId section = run.result.findingLinks.section(&kOriginRule);
    // Stops the test here when the section is missing, since the lines below use it as a node of
    // the tree.
    ASSERT_NE(section, ReportTree::kNone);
    // The heading is the rule's title, the number of its findings and its advice, joined: here the
    // count 2 stands between the two texts.
    EXPECT_EQ(tree.text(section), "Примитивы в начале координат - 2 (проверка)");
    EXPECT_EQ(tree.nextSibling(section), ReportTree::kNone) << "the last rule's section comes last";
    EXPECT_EQ(tree.text(tree.firstChild(section)), "origin o1");
    EXPECT_EQ(run.result.findingTotals[&kOriginRule], 2);
    // The same map and registry with the default rules: the primitives are still at the origin,
    // but no section may appear.
    EXPECT_EQ(runMap(kMap, kWithOrigin.defaults(), kWithOrigin).result.findingLinks.section(&kOriginRule),
              ReportTree::kNone)
        << "off by default";
}

TEST(AddedRule, JsonAndSarifNameIt)
{
    const MapReport report = reportOf(runMap(kMap, kWithOrigin.all(), kWithOrigin));
    std::ostringstream json;
    writeJsonReports(json, {report});
    int origins = 0;
    // Each comparison adds 1 or 0, so the sum is the number of findings that carry the rule's id.
    for (const QJsonValue f : QJsonDocument::fromJson(QByteArray::fromStdString(json.str())).object()["findings"].toArray())
        origins += f.toObject()["rule"].toString() == "test-origin";
    EXPECT_EQ(origins, 2);

    std::ostringstream sarif;
    writeSarif(sarif, {report});
    const QJsonObject run = QJsonDocument::fromJson(QByteArray::fromStdString(sarif.str())).object()["runs"].toArray()[0].toObject();
    const QJsonArray rules = run["tool"].toObject()["driver"].toObject()["rules"].toArray();
    // Guards the call to last() below, which needs a non-empty array.
    ASSERT_FALSE(rules.isEmpty());
    const QJsonObject last = rules.last().toObject();
    EXPECT_EQ(last["id"].toString(), "test-origin");
    EXPECT_EQ(last["name"].toString(), "TestOrigin");
    int pointing = 0;
    // A result refers to its rule by position in the rules array, so those of the last rule carry
    // its size minus one. A result without an index reads as 0 and is not counted as long as there
    // is more than one rule.
    for (const QJsonValue r : run["results"].toArray())
        pointing += r.toObject()["ruleIndex"].toInt() == rules.size() - 1;
    EXPECT_EQ(pointing, 2);
}

TEST(AddedRule, HelpListsItAndTheOptionsTakeItsId)
{
    // Listed last among the rules, and among those off by default.
    const std::string help = usageText(kWithOrigin);
    // The full stop is part of the search: it follows the id only where a list ends with it, which
    // is how the test sees that the rule comes last. The second search starts one character
    // further on to find the other list.
    const std::size_t first = help.find("test-origin.");
    ASSERT_NE(first, std::string::npos) << help;
    EXPECT_NE(help.find("test-origin.", first + 1), std::string::npos) << help;
    EXPECT_EQ(usageText(RuleRegistry::builtIn()).find("test-origin"), std::string::npos);

    // Between them the two calls cover both ways of giving a value, after an equals sign and as
    // the next argument, and a list with a comma.
    const ParsedCommandLine disabled = parseCommandLine({"--disable=test-origin,unbound-tag", "m.conf"}, "", kWithOrigin);
    ASSERT_TRUE(disabled.options) << disabled.error;
    EXPECT_TRUE(disabled.options->disabled.contains(&kOriginRule));
    const ParsedCommandLine enabled = parseCommandLine({"--enable", "test-origin", "m.conf"}, "", kWithOrigin);
    ASSERT_TRUE(enabled.options) << enabled.error;
    // Looks at the resulting rule set rather than at the option itself. As the rule is off by
    // default, its presence there shows that --enable took effect.
    EXPECT_TRUE(enabled.options->rules().contains(&kOriginRule));

    // The same id against the built-in registry has to be refused, so ids are resolved in the
    // registry that is passed in.
    const ParsedCommandLine unknown = parseCommandLine({"--disable=test-origin"}, "", RuleRegistry::builtIn());
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.error.find("unknown rule \"test-origin\""), std::string::npos) << unknown.error;
}

} // namespace
} // namespace mapanalyzer
