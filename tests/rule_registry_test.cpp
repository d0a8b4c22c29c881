// The rule registry is the one list of rules: the report's sections, totals and exit status
// follow it, and the README and docs/rules.md name every rule it holds.
#include "analysis/rules/RuleRegistry.h"
#include "support/TestMaps.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

namespace mapanalyzer {
namespace {

using namespace test;

// Checks the built-in registry against itself, against a report and against the documentation. One
// test runs a map with every rule on and walks the report's sections beside the registry; another
// reads Markdown tables and compares them with rows built from the rules. Order counts in both, so
// moving a rule in the registry calls for the same move in the tables.
TEST(RuleRegistry, EveryRuleIsCompleteAndFoundByItsId)
{
    const RuleRegistry &registry = RuleRegistry::builtIn();
    for (const Rule *rule : registry) {
        SCOPED_TRACE(std::string(rule->id));
        // The very same entry must come back. If two entries shared an id, the lookup could return
        // only one of them and the other would fail here.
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
    // Registry and sections are walked in step, one sibling per rule, and the sibling left after
    // the last rule must be kNone. The ASSERT_NE keeps tree.text from being asked about kNone.
    ReportTree::NodeId section = tree.firstChild(findNode(tree, kFindingsTitle));
    for (const Rule *rule : RuleRegistry::builtIn()) {
        ASSERT_NE(section, ReportTree::kNone) << rule->id << ": no section";
        // The title carries its own separator: "X - " with a total of 3 gives the prefix "X - 3".
        // Text after the count is not compared.
        const std::string expected = std::string(rule->title) + std::to_string(result.findingTotals[rule]);
        EXPECT_TRUE(tree.text(section).starts_with(expected)) << tree.text(section) << " vs " << expected;
        EXPECT_EQ(result.findingLinks.section(rule), section) << rule->id;
        section = tree.nextSibling(section);
    }
    EXPECT_EQ(section, ReportTree::kNone) << "a section without a rule: " << tree.text(section);
    EXPECT_FALSE(result.clean());
}

// The rows of the table headed by `header` in a page of the tree, each row's first `cells`
// cells joined by " | ", in the page's order.
std::vector<std::string> tableRows(const std::string &page, const std::string &header, std::size_t cells)
{
    std::ifstream file(std::string(MAPANALYZER_SAMPLES) + "/../" + page);
    EXPECT_TRUE(file) << page << " not found";
    std::vector<std::string> rows;
    bool inTable = false;
    for (std::string line; std::getline(file, line);) {
        if (!inTable) {
            inTable = line == header;
            continue;
        }
        if (line.starts_with("|---"))
            continue;
        // The first line that does not open with a code-quoted cell ends the table. A header that
        // is never met leaves the result empty.
        if (!line.starts_with("| `"))
            break;
        std::string row;
        std::size_t from = 1;
        for (std::size_t cell = 0; cell < cells; ++cell) {
            // In "| `a` | yes |" the search from 1 finds the bar at 6, and substr(2, 3) takes `a`
            // without its blanks. Each cell thus needs one blank on both sides and a closing bar,
            // and a row at least as many cells as asked for.
            const std::size_t bar = line.find('|', from);
            row += (cell ? " | " : "") + line.substr(from + 1, bar - from - 2);
            from = bar + 1;
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(RuleRegistry, TheDocsListEveryRuleAsTheRegistryHoldsIt)
{
    std::vector<std::string> readme;
    std::vector<std::string> ids;
    for (const Rule *rule : RuleRegistry::builtIn()) {
        std::string_view section = rule->title;
        section.remove_suffix(3); // " - " before the count
        ids.push_back("`" + std::string(rule->id) + "`");
        readme.push_back(ids.back() + " | " + (rule->onByDefault ? "yes" : "no") + " | \"" + std::string(section)
                         + "\"");
    }
    EXPECT_EQ(tableRows("README.md", "| rule | on by default | section |", 3), readme);
    EXPECT_EQ(tableRows("docs/rules.md", "| rule | finds |", 1), ids);
}

} // namespace
} // namespace mapanalyzer
