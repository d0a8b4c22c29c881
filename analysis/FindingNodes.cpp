/*
 * Ties findings to the lines of an already written report tree by replaying the order and layout
 * in which each section lists them. The constructor walks the sections and the findings side by
 * side and collects pairs of node and finding, then packs them into two flat arrays. under() reads
 * those arrays for a node and all its descendants. The findings must therefore be in report order,
 * and under() needs the same tree that the constructor was given.
 */
#include "analysis/FindingNodes.h"

#include "analysis/rules/RuleRegistry.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <unordered_map>

namespace mapanalyzer {

namespace {

std::vector<ReportTree::NodeId> children(const ReportTree &tree, ReportTree::NodeId parent)
{
    std::vector<ReportTree::NodeId> out;
    for (ReportTree::NodeId c = tree.firstChild(parent); c != ReportTree::kNone; c = tree.nextSibling(c))
        out.push_back(c);
    return out;
}

// Takes the first top-level line with the title; without one the result is kNone, no section is
// visited and no finding is tied.
ReportTree::NodeId findingsRoot(const ReportTree &tree)
{
    for (ReportTree::NodeId n = tree.firstChild(ReportTree::kNone); n != ReportTree::kNone; n = tree.nextSibling(n))
        if (tree.text(n) == kFindingsTitle)
            return n;
    return ReportTree::kNone;
}

// The children of path lines by their text, each parent's made when first needed.
class ChildIndex {
public:
    explicit ChildIndex(const ReportTree &tree) : tree_(tree) {}

    // The child carrying `text`; the report merges path lines that differ only in letter case.
    ReportTree::NodeId find(ReportTree::NodeId parent, const std::string &text)
    {
        auto [it, isNew] = byParent_.try_emplace(parent);
        if (isNew)
            for (ReportTree::NodeId c = tree_.firstChild(parent); c != ReportTree::kNone; c = tree_.nextSibling(c)) {
                // try_emplace keeps the first of several children with equal text, and the folded
                // table below does the same.
                it->second.exact.try_emplace(tree_.text(c), c);
                const QString folded = QString::fromStdString(tree_.text(c)).toCaseFolded();
                if (!it->second.folded.contains(folded))
                    it->second.folded.insert(folded, c);
            }
        // An exact match wins over a folded one: with children "Tag" and "TAG", looking up "TAG"
        // gives the second, while "tag" gives the first.
        const auto exact = it->second.exact.find(text);
        if (exact != it->second.exact.end())
            return exact->second;
        return it->second.folded.value(QString::fromStdString(text).toCaseFolded(), ReportTree::kNone);
    }

private:
    struct Children {
        std::unordered_map<std::string, ReportTree::NodeId> exact;
        QHash<QString, ReportTree::NodeId> folded;
    };
    const ReportTree &tree_;
    std::unordered_map<ReportTree::NodeId, Children> byParent_;
};

} // namespace

FindingNodes::FindingNodes(const ReportTree &tree, std::span<const Finding> findings)
{
    const ReportTree::NodeId root = findingsRoot(tree);
    const std::vector<ReportTree::NodeId> sections = root == ReportTree::kNone ? std::vector<ReportTree::NodeId>{}
                                                                               : children(tree, root);
    ChildIndex paths(tree);
    std::size_t f = 0;
    sections_ = sections;
    // The root is added last, so that under() treats it like a section line and lists nothing for
    // it.
    sections_.push_back(root);
    for (std::size_t rule = 0; rule < sections.size() && rule < kFindingRuleCount; ++rule) {
        const std::size_t begin = f;
        // `f` only moves forward, so each section takes one unbroken run of findings. A section
        // with no findings takes an empty run.
        while (f < findings.size() && static_cast<std::size_t>(findings[f].rule) == rule)
            ++f;
        const std::vector<ReportTree::NodeId> lines = children(tree, sections[rule]);
        std::size_t line = 0;
        std::uint32_t group = 0;
        std::vector<ReportTree::NodeId> members;
        for (std::size_t i = begin; i < f; ++i) {
            const Finding &finding = findings[i];
            ReportTree::NodeId node = ReportTree::kNone;
            switch (kRules[rule]->layout) {
            case SectionLayout::Groups:
                if (i == begin || finding.group != group) {
                    group = finding.group;
                    members = line < lines.size() ? children(tree, lines[line++]) : std::vector<ReportTree::NodeId>{};
                    // Reversed so that pop_back hands the members out in tree order. When they run
                    // out, the group's remaining findings stay untied.
                    std::reverse(members.begin(), members.end());
                }
                if (!members.empty()) {
                    node = members.back();
                    members.pop_back();
                }
                break;
            case SectionLayout::Paths: {
                node = sections[rule];
                // Each "~" goes one level down: context "type~17" with message "M" looks for
                // "type", then "17" below it, then "M". A level that is not found ends the search
                // with kNone. Findings with the same path share one node.
                std::string path = finding.context + "~" + finding.message;
                for (std::size_t from = 0; node != ReportTree::kNone;) {
                    const std::size_t to = std::min(path.find('~', from), path.size());
                    node = paths.find(node, path.substr(from, to - from));
                    if (to == path.size())
                        break;
                    from = to + 1;
                }
                break;
            }
            case SectionLayout::Lines:
                node = line < lines.size() ? lines[line++] : ReportTree::kNone;
                break;
            // Findings of this layout get no line of their own, so under() never returns them.
            case SectionLayout::Repairs:
                break;
            }
            if (node != ReportTree::kNone)
                tie(node, static_cast<std::uint32_t>(i));
        }
    }
    // Pairs were added by rising finding index, and a stable sort keeps that order within each
    // node.
    std::stable_sort(ties_.begin(), ties_.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    start_.assign(tree.size() + 2, 0);
    // Counts go one slot up, so the running sum turns them into start offsets. With findings 0 and
    // 1 at node 2 and finding 2 at node 5, start_[2] is 0, start_[3] to start_[5] are 2 and
    // start_[6] is 3: node 5 owns line_[2..3).
    for (const auto &[node, finding] : ties_)
        ++start_[node + 1];
    for (std::size_t n = 1; n < start_.size(); ++n)
        start_[n] += start_[n - 1];
    line_.reserve(ties_.size());
    for (const auto &[node, finding] : ties_)
        line_.push_back(finding);
    ties_ = {};
}

void FindingNodes::tie(ReportTree::NodeId node, std::uint32_t finding)
{
    ties_.emplace_back(node, finding);
}

std::vector<std::uint32_t> FindingNodes::under(const ReportTree &tree, ReportTree::NodeId node) const
{
    std::vector<std::uint32_t> out;
    // The size test also covers a default-constructed object, whose start_ is empty, and keeps
    // start_[n + 1] in range.
    if (node == ReportTree::kNone || node + 1 >= start_.size()
        || std::find(sections_.begin(), sections_.end(), node) != sections_.end())
        return out;
    std::vector<ReportTree::NodeId> stack{node};
    while (!stack.empty()) {
        const ReportTree::NodeId n = stack.back();
        stack.pop_back();
        out.insert(out.end(), line_.begin() + start_[n], line_.begin() + start_[n + 1]);
        for (ReportTree::NodeId c = tree.firstChild(n); c != ReportTree::kNone; c = tree.nextSibling(c))
            stack.push_back(c);
    }
    // The stack visits siblings last to first, so sorting restores report order. A finding is tied
    // to one node at most, so there are no repeats to remove.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace mapanalyzer
