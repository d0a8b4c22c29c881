#pragma once
#include "analysis/Finding.h"
#include "analysis/ReportTree.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace mapanalyzer {

// Where a run's findings stand in the report tree, recorded while ReportBuilder writes it, so
// that nothing has to find a line by its text or a section by its position.
struct FindingLinks {
    ReportTree::NodeId root = ReportTree::kNone;                  // "Обнаруженные неточности"
    std::vector<std::pair<const Rule *, ReportTree::NodeId>> sections; // each checked rule's section line
    std::vector<ReportTree::NodeId> lines; // each finding's own line, by index; kNone: only its section line
    // The inventory's duplicate-tag headings and the tag each one stands for.
    std::vector<std::pair<ReportTree::NodeId, std::string>> tagLines;

    // The rule's section line; kNone for a rule without one.
    ReportTree::NodeId section(const Rule *rule) const
    {
        for (const auto &[shown, node] : sections)
            if (shown == rule)
                return node;
        return ReportTree::kNone;
    }
    // Whether `node` stands for a whole rule (or all of them) rather than for places.
    bool isSection(ReportTree::NodeId node) const
    {
        return node != ReportTree::kNone
            && (node == root
                || std::any_of(sections.begin(), sections.end(), [node](const auto &s) { return s.second == node; }));
    }
};

} // namespace mapanalyzer
