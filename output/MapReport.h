#pragma once
#include "session/AnalysisSession.h"
#include "analysis/Finding.h"
#include "analysis/rules/RuleRegistry.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mapanalyzer {

// Whether a finding was already recorded in the baseline the report was compared with.
enum class BaselineState : std::uint8_t { New, Known };

// One map's run as the writers show it: the result, the rules left out, and, once a baseline
// was applied, each finding's state. The writers only format it.
struct MapReport {
    std::string file;                            // the map as the user named it
    std::string sameAs;                          // set when an earlier argument named the same file: not run
    RunResult result;
    std::optional<std::vector<std::string>> log; // the hidden log, when it is to be shown
    RuleSet disabled;                            // rules that neither print nor count (a rule the run did not check never does)
    bool baselineApplied = false;
    std::vector<BaselineState> states;           // one per result.findings entry once a baseline was applied

    const RuleRegistry &registry() const { return result.registry; }
    bool shows(const Rule *rule) const { return result.rules.contains(rule) && !disabled.contains(rule); }
    RuleSet shownRules() const { return result.rules.without(disabled); }
    bool skipped() const { return !sameAs.empty(); }
    // Why a skipped map has no report: "the same file as FIRST; skipped".
    std::string skipNote() const { return "the same file as " + sameAs + "; skipped"; }
    // Why the map could not be analysed, without the file's name, for a format that gives it apart.
    std::string failureText() const { return result.failure ? result.failure->what() : result.error; }
    BaselineState state(std::size_t finding) const;
    // The report's own count for the rule; 0 for a rule left out.
    std::int64_t count(const Rule *rule) const;
    // The rule's findings not in the baseline.
    std::int64_t newCount(const Rule *rule) const;
    // 0 nothing to report, 1 findings (without a baseline the report's counts of every rule that
    // counts for the exit status (a repair does not); with one only new findings count), 2 the run could not complete. A skipped map counts as 0: its file's run counts.
    int exitStatus() const;
    // Report tree nodes (by id, index 0 unused) that belong to a left-out rule's section.
    std::vector<bool> hiddenNodes() const;
};

// Visits the tree's nodes that the report shows, depth first and without recursion (tree paths
// can nest deeply): enter before a node's children, leave after them; both are told whether the
// node has shown children.
using TreeVisit = std::function<void(ReportTree::NodeId node, bool hasChildren)>;
void walkShownTree(const MapReport &report, const TreeVisit &enter, const TreeVisit &leave);

} // namespace mapanalyzer
