#pragma once
#include "analysis/Finding.h"
#include "analysis/ReportTree.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace mapanalyzer {

// Where a run's findings stand in the report tree, recorded while ReportBuilder writes it, so
// that nothing has to find a line by its text or a section by its position.
struct FindingLinks {
    ReportTree::NodeId root = ReportTree::kNone;                  // "Обнаруженные неточности"
    std::array<ReportTree::NodeId, kFindingRuleCount> sections{}; // each rule's section line, by FindingRule
    std::vector<ReportTree::NodeId> lines; // each finding's own line, by index; kNone: only its section line
    // The inventory's duplicate-tag headings and the tag each one stands for.
    std::vector<std::pair<ReportTree::NodeId, std::string>> tagLines;

    ReportTree::NodeId section(FindingRule rule) const { return sections[static_cast<std::size_t>(rule)]; }
    // Whether `node` stands for a whole rule (or all of them) rather than for places.
    bool isSection(ReportTree::NodeId node) const
    {
        return node != ReportTree::kNone
            && (node == root || std::find(sections.begin(), sections.end(), node) != sections.end());
    }
};

} // namespace mapanalyzer
