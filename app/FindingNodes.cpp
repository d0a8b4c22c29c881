/*
 * Indexes findings by the report line that shows them, as two flat arrays built once, and answers
 * which findings lie in a subtree. Queries must pass the same tree the index was built from,
 * because node ids are used as positions in the arrays.
 */
#include "FindingNodes.h"

#include <algorithm>

namespace mapanalyzer {

FindingNodes::FindingNodes(const ReportTree &tree, const FindingLinks &links)
{
    sections_.root = links.root;
    sections_.sections = links.sections;
    // Several findings can share a line (merged paths): count them per node, then place them.
    start_.assign(tree.size() + 2, 0);
    // With lines {2, 0, 2} and three nodes, the counts are {0, 1, 0, 2, 0} and their running sums
    // {0, 1, 1, 3, 3}. line_ becomes {1, 0, 2}, and node 2 owns positions 1 to 2: findings 0 and
    // 2.
    for (ReportTree::NodeId node : links.lines)
        if (node != ReportTree::kNone)
            ++start_[node + 1];
    for (std::size_t n = 1; n < start_.size(); ++n)
        start_[n] += start_[n - 1];
    line_.resize(start_.back());
    // The next free position for each node; start_ itself must stay intact for under().
    std::vector<std::uint32_t> filled(start_.begin(), start_.end() - 1);
    for (std::uint32_t f = 0; f < links.lines.size(); ++f)
        if (const ReportTree::NodeId node = links.lines[f]; node != ReportTree::kNone)
            line_[filled[node]++] = f;
}

std::vector<std::uint32_t> FindingNodes::under(const ReportTree &tree, ReportTree::NodeId node) const
{
    std::vector<std::uint32_t> out;
    if (node == ReportTree::kNone || node + 1 >= start_.size() || sections_.isSection(node))
        return out;
    std::vector<ReportTree::NodeId> stack{node};
    while (!stack.empty()) {
        const ReportTree::NodeId n = stack.back();
        stack.pop_back();
        out.insert(out.end(), line_.begin() + start_[n], line_.begin() + start_[n + 1]);
        for (ReportTree::NodeId c = tree.firstChild(n); c != ReportTree::kNone; c = tree.nextSibling(c))
            stack.push_back(c);
    }
    // The stack takes the last child first, so sorting the indices is what restores report order.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace mapanalyzer
