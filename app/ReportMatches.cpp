#include "ReportMatches.h"

namespace mapanalyzer {

using mapanalyzer::ReportTree;

namespace {

// How many nodes are matched between two looks at the stop token: a stop is honoured in well
// under a millisecond, and the look costs nothing beside the matching.
constexpr ReportTree::NodeId kStopCheckEvery = 2048;

} // namespace

std::optional<ReportMatches> ReportMatches::find(const ReportTree &tree, const QString &needle, std::stop_token stop)
{
    using NodeId = ReportTree::NodeId;
    const NodeId n = static_cast<NodeId>(tree.size());
    ReportMatches m;
    m.state.assign(n + 1, kHidden);
    for (NodeId id = 1; id <= n; ++id) {
        if (id % kStopCheckEvery == 0 && stop.stop_requested())
            return std::nullopt;
        if (QString::fromUtf8(tree.text(id)).contains(needle, Qt::CaseInsensitive))
            m.state[id] = kMatched;
    }
    // Up from every match until a node already on a way up: each node is passed once.
    for (NodeId id = 1; id <= n; ++id) {
        if (m.state[id] != kMatched)
            continue;
        for (NodeId up = tree.parent(id); up != ReportTree::kNone && m.state[up] == kHidden; up = tree.parent(up))
            m.state[up] = kOnPath;
    }
    if (stop.stop_requested())
        return std::nullopt;

    m.childStart.assign(n + 2, 0);
    m.row.assign(n + 1, 0);
    for (NodeId id = 1; id <= n; ++id)
        if (m.state[id] != kHidden)
            ++m.childStart[tree.parent(id) + 1];
    for (std::size_t i = 1; i < m.childStart.size(); ++i)
        m.childStart[i] += m.childStart[i - 1];
    m.children.resize(m.childStart.back());
    // Sibling chains give the order of rows, as in the full tree.
    for (NodeId parent = 0; parent <= n; ++parent) {
        if (parent != ReportTree::kNone && m.state[parent] == kHidden)
            continue;
        std::uint32_t row = 0;
        for (NodeId c = tree.firstChild(parent); c != ReportTree::kNone; c = tree.nextSibling(c)) {
            if (m.state[c] == kHidden)
                continue;
            m.children[m.childStart[parent] + row] = c;
            m.row[c] = row++;
        }
    }

    // Report order, without recursion: report paths can nest deeper than a stack allows.
    std::vector<NodeId> pending;
    for (int r = m.childCount(ReportTree::kNone) - 1; r >= 0; --r)
        pending.push_back(m.childAt(ReportTree::kNone, r));
    while (!pending.empty()) {
        const NodeId node = pending.back();
        pending.pop_back();
        if (m.state[node] == kMatched)
            m.matches.push_back(node);
        for (int r = m.childCount(node) - 1; r >= 0; --r)
            pending.push_back(m.childAt(node, r));
    }
    return m;
}

} // namespace mapanalyzer
