/*
 * Keeps the tree as one vector of nodes linked by ids, with their texts packed into large blocks.
 * appendChild() stores the text, adds the node and links it behind its parent's last child;
 * childCount() and preorder() follow those links. An id is a position in the vector plus one, so
 * clear() makes earlier ids invalid.
 */
#include "analysis/ReportTree.h"

#include <algorithm>

namespace mapanalyzer {

namespace {

constexpr std::size_t kTextBlock = std::size_t(1) << 20;

} // namespace

ReportTree::Text ReportTree::store(std::string_view text)
{
    // A text is never split: if it doesn't fit the last block's spare room, a new block opens and
    // that room stays unused. A text longer than kTextBlock gets a block of its own length.
    if (texts_.empty() || texts_.back().capacity() - texts_.back().size() < text.size()) {
        texts_.emplace_back();
        texts_.back().reserve(std::max(kTextBlock, text.size()));
    }
    std::string &block = texts_.back();
    const Text at{static_cast<std::uint32_t>(texts_.size() - 1), static_cast<std::uint32_t>(block.size()),
                  static_cast<std::uint32_t>(text.size())};
    block.append(text);
    return at;
}

ReportTree::NodeId ReportTree::appendChild(NodeId parent, std::string_view text)
{
    // The node goes in before the references below are taken, because push_back may move the
    // vector's contents and leave them dangling.
    nodes_.push_back(Node{store(text), parent});
    const NodeId id = static_cast<NodeId>(nodes_.size());
    NodeId &first = parent == kNone ? firstTop_ : at(parent).firstChild;
    NodeId &last = parent == kNone ? lastTop_ : at(parent).lastChild;
    if (last == kNone)
        first = id;
    else
        at(last).nextSibling = id;
    last = id;
    return id;
}

std::size_t ReportTree::childCount(NodeId node) const
{
    std::size_t n = 0;
    for (NodeId c = firstChild(node); c != kNone; c = nextSibling(c))
        ++n;
    return n;
}

void ReportTree::clear()
{
    nodes_.clear();
    texts_.clear();
    toolTips_.clear();
    firstTop_ = lastTop_ = kNone;
}

const std::string &ReportTree::toolTip(NodeId node) const
{
    static const std::string none;
    const auto found = toolTips_.find(node);
    return found == toolTips_.end() ? none : found->second;
}

std::vector<ReportTree::NodeId> ReportTree::preorder() const
{
    std::vector<NodeId> order;
    order.reserve(nodes_.size());
    std::vector<NodeId> stack;
    for (NodeId c = firstTop_; c != kNone; c = nextSibling(c))
        stack.push_back(c);
    // The stack pops from its end, so siblings go on reversed. With top nodes 1 and 2, and 3 below
    // 1, the order is 1, 3, 2.
    std::reverse(stack.begin(), stack.end());
    std::vector<NodeId> children;
    while (!stack.empty()) {
        const NodeId n = stack.back();
        stack.pop_back();
        order.push_back(n);
        children.clear();
        for (NodeId c = firstChild(n); c != kNone; c = nextSibling(c))
            children.push_back(c);
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return order;
}

} // namespace mapanalyzer
