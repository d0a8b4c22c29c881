#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace mapanalyzer {

// The report as a tree of texts, stored flat so that 100,000 nodes cost a few vectors.
// Node ids are 1-based; 0 stands for "no node" (the invisible root of the top level).
class ReportTree {
public:
    using NodeId = std::uint32_t;
    static constexpr NodeId kNone = 0;

    NodeId appendChild(NodeId parent, std::string text);
    void setText(NodeId node, std::string text) { at(node).text = std::move(text); }
    void setExpanded(NodeId node, bool expanded) { at(node).expanded = expanded; }
    // Text shown when the pointer rests on the node; most nodes have none.
    void setToolTip(NodeId node, std::string text) { toolTips_[node] = std::move(text); }

    const std::string &text(NodeId node) const { return at(node).text; }
    bool expanded(NodeId node) const { return at(node).expanded; }
    const std::string &toolTip(NodeId node) const;
    NodeId parent(NodeId node) const { return at(node).parent; }
    NodeId firstChild(NodeId node) const { return node == kNone ? firstTop_ : at(node).firstChild; }
    NodeId nextSibling(NodeId node) const { return at(node).nextSibling; }
    std::size_t childCount(NodeId node) const;
    std::size_t size() const { return nodes_.size(); }
    bool empty() const { return nodes_.empty(); }
    void clear();

    // Every node id, parents before children, siblings in order.
    std::vector<NodeId> preorder() const;

private:
    struct Node {
        std::string text;
        NodeId parent = kNone;
        NodeId firstChild = kNone;
        NodeId lastChild = kNone;
        NodeId nextSibling = kNone;
        bool expanded = false;
    };
    Node &at(NodeId id) { return nodes_[id - 1]; }
    const Node &at(NodeId id) const { return nodes_[id - 1]; }

    std::vector<Node> nodes_;
    std::unordered_map<NodeId, std::string> toolTips_; // few nodes have one
    NodeId firstTop_ = kNone;
    NodeId lastTop_ = kNone;
};

} // namespace mapanalyzer
