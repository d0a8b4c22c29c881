#pragma once
#include "analysis/FindingLinks.h"
#include "analysis/ReportTree.h"

#include <cstdint>
#include <vector>

namespace mapanalyzer {

// Which findings each line of "Обнаруженные неточности" lists: a finding's own line, and the
// group or path lines above it. Section lines list none: they stand for a whole rule, not for
// places.
class FindingNodes {
public:
    FindingNodes() = default;
    FindingNodes(const ReportTree &tree, const FindingLinks &links);

    // The findings listed at or below `node`, as indices into the findings, in report order.
    std::vector<std::uint32_t> under(const ReportTree &tree, ReportTree::NodeId node) const;

private:
    // The finding indices whose own line is node n: line_[start_[n] .. start_[n + 1]).
    std::vector<std::uint32_t> start_;
    std::vector<std::uint32_t> line_;
    FindingLinks sections_; // only its root and sections are kept
};

} // namespace mapanalyzer
