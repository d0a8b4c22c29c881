// The rule registry is the one list of rules: the report's sections, totals and exit status
// follow it, and the README names every rule it holds.
#include "analysis/rules/RuleRegistry.h"
#include "support/TestMaps.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <sstream>
#include <string>

namespace mapanalyzer {
namespace {

using namespace test;

TEST(RuleRegistry, EveryRuleIsCompleteAndFoundByItsId)
{
    const RuleRegistry &registry = RuleRegistry::builtIn();
    for (const Rule *rule : registry) {
        SCOPED_TRACE(std::string(rule->id));
        EXPECT_EQ(registry.find(rule->id), rule);
        for (std::string_view text : {rule->title, rule->text.name, rule->text.shortDescription,
                                      rule->text.fullDescription, rule->text.help, rule->text.russianTitle})
            EXPECT_FALSE(text.empty());
    }
    EXPECT_EQ(registry.find("no-such-rule"), nullptr);
}

TEST(RuleRegistry, RefusesAnIdTwiceOrAMissingEntry)
{
    const RuleRegistry &registry = RuleRegistry::builtIn();
    EXPECT_THROW(registry.with(*registry[0]), std::invalid_argument);
    EXPECT_THROW(RuleRegistry({registry[0], nullptr}), std::invalid_argument);
}

// One finding of each rule that counts, and a faulty view reference.
const std::string kEveryRuleMap = mapXml(everyRuleBody());

TEST(RuleRegistry, SectionsFollowTheRegistryWithTheirTitlesAndTotals)
{
    const RunOutput run = runMap(kEveryRuleMap, allRules());
    const RunResult &result = run.result;
    ASSERT_TRUE(result.completed()) << result.error;
    const ReportTree &tree = result.tree;
    ReportTree::NodeId section = tree.firstChild(findNode(tree, kFindingsTitle));
    for (const Rule *rule : RuleRegistry::builtIn()) {
        ASSERT_NE(section, ReportTree::kNone) << rule->id << ": no section";
        const std::string expected = std::string(rule->title) + std::to_string(result.findingTotals[rule]);
        EXPECT_TRUE(tree.text(section).starts_with(expected)) << tree.text(section) << " vs " << expected;
        EXPECT_EQ(result.findingLinks.section(rule), section) << rule->id;
        section = tree.nextSibling(section);
    }
    EXPECT_EQ(section, ReportTree::kNone) << "a section without a rule: " << tree.text(section);
    EXPECT_FALSE(result.clean());
}

TEST(RuleRegistry, TheReadmeNamesEveryRule)
{
    std::ifstream file(std::string(MAPANALYZER_SAMPLES) + "/../README.md");
    ASSERT_TRUE(file) << "README.md not found";
    std::stringstream text;
    text << file.rdbuf();
    for (const Rule *rule : RuleRegistry::builtIn())
        EXPECT_NE(text.str().find("`" + std::string(rule->id) + "`"), std::string::npos) << rule->id;
}

} // namespace
} // namespace mapanalyzer
