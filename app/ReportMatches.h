#pragma once
#include "analysis/ReportTree.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <stop_token>
#include <vector>

namespace mapanalyzer {

// The report tree cut down to the nodes whose text holds a search text and their ancestors, as
// row tables ready for an item model. Built off the window's thread from a tree that does not
// change meanwhile; the window only swaps the tables in.
struct ReportMatches {
    using NodeId = mapanalyzer::ReportTree::NodeId;

    // Letter case is ignored the way Unicode folds it. Empty when `stop` was asked for first.
    static std::optional<ReportMatches> find(const mapanalyzer::ReportTree &tree, const QString &needle,
                                             std::stop_token stop = {});

    bool shown(NodeId node) const { return node < state.size() && state[node] != kHidden; }
    bool matched(NodeId node) const { return node < state.size() && state[node] == kMatched; }
    int childCount(NodeId parent) const { return static_cast<int>(childStart[parent + 1] - childStart[parent]); }
    NodeId childAt(NodeId parent, int row) const { return children[childStart[parent] + static_cast<std::uint32_t>(row)]; }

    enum : std::uint8_t { kHidden, kOnPath, kMatched };
    std::vector<std::uint8_t> state; // per node id
    // Shown children of node n (0 = top level) are children[childStart[n] .. childStart[n + 1]).
    std::vector<std::uint32_t> childStart;
    std::vector<NodeId> children;
    std::vector<std::uint32_t> row; // row of each shown node among its shown siblings
    std::vector<NodeId> matches;    // in report order
};

} // namespace mapanalyzer
