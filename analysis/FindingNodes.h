#pragma once
#include "analysis/Finding.h"
#include "analysis/ReportTree.h"

#include <cstdint>
#include <span>
#include <vector>

namespace mapanalyzer {

// Which findings each line of "Обнаруженные неточности" lists: a finding's own line, and the
// group or path lines above it (its context). Section lines list none: they stand for a
// whole rule, not for places.
class FindingNodes {
public:
    FindingNodes() = default;
    FindingNodes(const ReportTree &tree, std::span<const Finding> findings);

    // The findings listed at or below `node`, as indices into the findings, in report order.
    std::vector<std::uint32_t> under(const ReportTree &tree, ReportTree::NodeId node) const;

private:
    void tie(ReportTree::NodeId node, std::uint32_t finding);

    // The finding indices whose own line is node n: line_[start_[n] .. start_[n + 1]).
    std::vector<std::uint32_t> start_;
    std::vector<std::uint32_t> line_;
    std::vector<std::pair<ReportTree::NodeId, std::uint32_t>> ties_; // while building
    std::vector<ReportTree::NodeId> sections_; // and the findings line above them
};

} // namespace mapanalyzer
