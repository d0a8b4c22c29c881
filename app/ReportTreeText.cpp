/*
 * Writes parts of the report tree as indented text and builds the keys by which nodes of two runs
 * are compared. subtrees() and branches() both print through addSubtree(), starting at level 0 or
 * at the node's depth in the report. ancestors() supplies that depth, the lines above the node and
 * the front part of its key.
 */
#include "ReportTreeText.h"

#include <algorithm>
#include <utility>

namespace mapanalyzer {

namespace ReportTreeText {

namespace {

using NodeId = ReportTree::NodeId;

void addLine(std::string &out, std::size_t depth, std::string_view text)
{
    out.append(depth * 2, ' ');
    out += text;
    out += '\n';
}

// Without recursion: tree paths from the map can nest deeper than a stack allows.
void addSubtree(std::string &out, const ReportTree &tree, NodeId top, std::size_t depth)
{
    std::vector<std::pair<NodeId, std::size_t>> pending{{top, depth}};
    while (!pending.empty()) {
        const auto [node, level] = pending.back();
        pending.pop_back();
        addLine(out, level, tree.text(node));
        // Children are pushed first to last, but the stack gives back the last one first.
        // Reversing only what lies above the mark turns A B C into C B A, so A is printed with all
        // its descendants before B, and nodes already waiting keep their order.
        const std::size_t mark = pending.size();
        for (NodeId child = tree.firstChild(node); child != ReportTree::kNone; child = tree.nextSibling(child))
            pending.emplace_back(child, level + 1);
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(mark), pending.end());
    }
}

std::vector<NodeId> ancestors(const ReportTree &tree, NodeId node)
{
    std::vector<NodeId> line;
    for (NodeId up = tree.parent(node); up != ReportTree::kNone; up = tree.parent(up))
        line.push_back(up);
    std::reverse(line.begin(), line.end());
    return line;
}

} // namespace

QString subtrees(const ReportTree &tree, const std::vector<NodeId> &nodes)
{
    std::string out;
    for (const NodeId node : nodes)
        addSubtree(out, tree, node, 0);
    return QString::fromStdString(out);
}

QString branches(const ReportTree &tree, const std::vector<NodeId> &nodes)
{
    std::string out;
    // Ancestor lines are written anew for each node, so two siblings both get their parent's line
    // above them.
    for (const NodeId node : nodes) {
        const std::vector<NodeId> above = ancestors(tree, node);
        for (std::size_t level = 0; level < above.size(); ++level)
            addLine(out, level, tree.text(above[level]));
        addSubtree(out, tree, node, above.size());
    }
    return QString::fromStdString(out);
}

std::string pathKey(const ReportTree &tree, NodeId node)
{
    std::string key;
    for (const NodeId up : ancestors(tree, node)) {
        key += tree.text(up);
        key += '\0'; // no map text holds it, so no two paths run together
    }
    // Siblings with equal texts get equal keys.
    key += tree.text(node);
    return key;
}

} // namespace ReportTreeText

} // namespace mapanalyzer
