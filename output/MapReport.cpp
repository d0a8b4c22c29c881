/*
 * Works out what a report shows and which exit status it leads to, from the result of the run, the
 * disabled rules and the baseline states. The counts filter by shows(), and exitStatus() builds on
 * them. walkShownTree() takes its marks from hiddenNodes(), so writers get the tree without the
 * hidden branches.
 */
#include "output/MapReport.h"

namespace mapanalyzer {

BaselineState MapReport::state(std::size_t finding) const
{
    // A finding beyond the end of states counts as new, so an empty list makes all of them new.
    return finding < states.size() ? states[finding] : BaselineState::New;
}

std::int64_t MapReport::count(const Rule *rule) const
{
    return shows(rule) ? result.findingTotals[rule] : 0;
}

std::int64_t MapReport::newCount(const Rule *rule) const
{
    std::int64_t n = 0;
    for (std::size_t i = 0; i < result.findings.size(); ++i)
        n += result.findings[i].rule == rule && shows(rule) && state(i) == BaselineState::New;
    return n;
}

int MapReport::exitStatus() const
{
    // Tested before completed(), so a skipped map gives 0 whatever its result holds; a failed run
    // gives 2 and counted findings give 1.
    if (skipped())
        return 0;
    if (!result.completed())
        return 2;
    for (const Rule *rule : registry()) {
        if (!rule->countsForExit)
            continue;
        if (baselineApplied ? newCount(rule) > 0 : count(rule) > 0)
            return 1;
    }
    return 0;
}

std::vector<bool> MapReport::hiddenNodes() const
{
    const ReportTree &tree = result.tree;
    // One slot more than there are nodes, so an id equal to size() is still a valid index.
    std::vector<bool> hidden(tree.size() + 1, false);
    if (disabled.empty())
        return hidden;
    for (const auto &[rule, node] : result.findingLinks.sections)
        hidden[node] = disabled.contains(rule);
    // Parents come before their children in this order, so one pass carries a mark down through
    // any depth.
    for (ReportTree::NodeId node : tree.preorder()) {
        const ReportTree::NodeId parent = tree.parent(node);
        if (parent != ReportTree::kNone && hidden[parent])
            hidden[node] = true;
    }
    return hidden;
}

void walkShownTree(const MapReport &report, const TreeVisit &enter, const TreeVisit &leave)
{
    const ReportTree &tree = report.result.tree;
    const std::vector<bool> hidden = report.hiddenNodes();
    const auto shown = [&](ReportTree::NodeId node) {
        while (node != ReportTree::kNone && hidden[node])
            node = tree.nextSibling(node);
        return node;
    };
    // An explicit stack replaces recursion, so a deep tree does not use up the call stack.
    std::vector<ReportTree::NodeId> open; // nodes whose children are being visited
    ReportTree::NodeId next = shown(tree.firstChild(ReportTree::kNone));
    for (;;) {
        if (next != ReportTree::kNone) {
            // Looked up before enter() so that the visitor learns whether shown children follow; a
            // node whose children are all hidden counts as a leaf.
            const ReportTree::NodeId child = shown(tree.firstChild(next));
            enter(next, child != ReportTree::kNone);
            if (child == ReportTree::kNone) {
                leave(next, false);
                next = shown(tree.nextSibling(next));
            } else {
                open.push_back(next);
                next = child;
            }
            continue;
        }
        if (open.empty())
            break;
        // No siblings are left at this level, so the parent is closed and the walk goes on with
        // the next shown node beside it.
        leave(open.back(), true);
        next = shown(tree.nextSibling(open.back()));
        open.pop_back();
    }
}

} // namespace mapanalyzer
