// The rule registry is the one list of rules: the report's sections, totals and exit status
// follow it, and the README names every rule it holds.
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

// Asks for the same pointer back from find, which also rules out shared ids: if two entries had
// one id, find could return just one of them and the other's comparison would fail.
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
    // An unknown id gives null and does not throw; a caller has to test the result before using
    // it.
    EXPECT_EQ(registry.find("no-such-rule"), nullptr);
}

TEST(RuleRegistry, RefusesAnIdTwiceOrAMissingEntry)
{
    const RuleRegistry &registry = RuleRegistry::builtIn();
    // The registry holds pointers while with takes a reference, hence the star. The rule passed is
    // already in the registry, so its id is taken.
    EXPECT_THROW(registry.with(*registry[0]), std::invalid_argument);
    EXPECT_THROW(RuleRegistry({registry[0], nullptr}), std::invalid_argument);
}

// One finding of each rule that counts, and a faulty view reference.
const std::string kEveryRuleMap = mapXml(everyRuleBody());

// Walks the registry and the children of the findings node in step, so a section that is missing,
// extra or out of order breaks the pairing.
TEST(RuleRegistry, SectionsFollowTheRegistryWithTheirTitlesAndTotals)
{
    const RunOutput run = runMap(kEveryRuleMap, allRules());
    const RunResult &result = run.result;
    ASSERT_TRUE(result.completed()) << result.error;
    const ReportTree &tree = result.tree;
    ReportTree::NodeId section = tree.firstChild(findNode(tree, kFindingsTitle));
    for (const Rule *rule : RuleRegistry::builtIn()) {
        // Fatal, because the lines below read the text of this node and kNone is not a node.
        ASSERT_NE(section, ReportTree::kNone) << rule->id << ": no section";
        // A title ends in " - ", so the total is appended as it is: a title "X - " with 2 findings
        // gives "X - 2".
        const std::string expected = std::string(rule->title) + std::to_string(result.findingTotals[rule]);
        EXPECT_TRUE(tree.text(section).starts_with(expected)) << tree.text(section) << " vs " << expected;
        EXPECT_EQ(result.findingLinks.section(rule), section) << rule->id;
        section = tree.nextSibling(section);
    }
    // After the last rule the cursor must have run off the siblings. The message reads the node's
    // text, which is fine since gtest builds it just when the check fails.
    EXPECT_EQ(section, ReportTree::kNone) << "a section without a rule: " << tree.text(section);
    EXPECT_FALSE(result.clean());
}

// The README's rule table as "`id` | yes/no | \"section\"" cells, one per row, in its order.
std::vector<std::string> readmeRuleRows()
{
    std::ifstream file(std::string(MAPANALYZER_SAMPLES) + "/../README.md");
    // EXPECT and not ASSERT, since a fatal gtest check needs a function that returns void.
    EXPECT_TRUE(file) << "README.md not found";
    std::vector<std::string> rows;
    bool inTable = false;
    for (std::string line; std::getline(file, line);) {
        if (line.find("| rule | on by default | section | finds |") != std::string::npos) {
            inTable = true;
            continue;
        }
        const std::size_t start = line.find("| `");
        if (!inTable || line.find("|---") != std::string::npos)
            continue;
        // The first line after the header without a cell in backquotes ends the table.
        if (start == std::string::npos)
            break;
        // For the row "| `a` | yes | "S" | x |" start is 0, the bar after the id is found at 5,
        // thirdBar at 11 and the next one at 17, so 15 characters from position 2 are kept: the
        // id, the yes and the section.
        const std::size_t thirdBar = line.find(" | ", line.find(" | ", start + 2) + 3);
        rows.push_back(line.substr(start + 2, line.find(" | ", thirdBar + 3) - start - 2));
    }
    return rows;
}

TEST(RuleRegistry, TheReadmeTableListsEveryRuleAsTheRegistryHoldsIt)
{
    std::vector<std::string> expected;
    for (const Rule *rule : RuleRegistry::builtIn()) {
        std::string_view section = rule->title;
        section.remove_suffix(3); // " - " before the count
        expected.push_back("`" + std::string(rule->id) + "` | " + (rule->onByDefault ? "yes" : "no") + " | \""
                           + std::string(section) + "\"");
    }
    // Compares whole vectors, so the README rows must also stand in the order of the registry.
    EXPECT_EQ(readmeRuleRows(), expected);
}

} // namespace
} // namespace mapanalyzer
