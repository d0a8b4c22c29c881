#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mapanalyzer {

// The report as a tree of texts, stored flat so that 100,000 nodes cost a few vectors.
// Node ids are 1-based; 0 stands for "no node" (the invisible root of the top level).
class ReportTree {
public:
    using NodeId = std::uint32_t;
    static constexpr NodeId kNone = 0;

    NodeId appendChild(NodeId parent, std::string_view text);
    void setText(NodeId node, std::string_view text) { at(node).text = store(text); }
    void setExpanded(NodeId node, bool expanded) { at(node).expanded = expanded; }
    // Text shown when the pointer rests on the node; most nodes have none.
    void setToolTip(NodeId node, std::string text) { toolTips_[node] = std::move(text); }

    std::string_view text(NodeId node) const
    {
        const Text &t = at(node).text;
        return std::string_view(texts_[t.block]).substr(t.offset, t.size);
    }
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
    // Where a node's text stands in the text blocks.
    struct Text {
        std::uint32_t block = 0;
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
    };
    struct Node {
        Text text;
        NodeId parent = kNone;
        NodeId firstChild = kNone;
        NodeId lastChild = kNone;
        NodeId nextSibling = kNone;
        bool expanded = false;
    };
    Node &at(NodeId id) { return nodes_[id - 1]; }
    const Node &at(NodeId id) const { return nodes_[id - 1]; }

    Text store(std::string_view text);

    std::vector<Node> nodes_;
    // The texts one after another in blocks that never grow past their first capacity, so a
    // large report's hundreds of thousands of lines cost a few allocations. Offsets rather
    // than pointers keep a copied tree valid.
    std::vector<std::string> texts_;
    std::unordered_map<NodeId, std::string> toolTips_; // few nodes have one
    NodeId firstTop_ = kNone;
    NodeId lastTop_ = kNone;
};

} // namespace mapanalyzer
