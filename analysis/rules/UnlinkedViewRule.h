#pragma once
#include "analysis/FindingsReport.h"
#include "analysis/rules/Rule.h"
#include "analysis/PrimCatalogue.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>

namespace mapanalyzer {

inline void detectUnlinkedViews(const RuleInput &input, std::vector<Finding> &out);

// A sub-view with signal primitives that operators cannot reach from its parent.
inline constexpr Rule kUnlinkedViewRule{
    .id = "unlinked-view",
    .level = FindingLevel::Warning,
    .title = "Отстутвие связей между Видами - ",
    .advice = kFixInScadaAdvice,
    .countsForExit = true,
    .onByDefault = true,
    .layout = SectionLayout::Lines,
    .text = {
        .name = "UnlinkedView",
        .shortDescription = "A sub-view with signal primitives is not linked from its parent view.",
        .fullDescription = "A view holds primitives that show signals, but no primitive of its parent view links to it, so operators "
            "cannot reach it.",
        .help = "Add a link to the sub-view on its parent view in the SCADA.",
        .russianTitle = "Подвид с сигнальными примитивами не связан с родительским видом.",
    },
    .progressAfter = 0.9,
    .detect = detectUnlinkedViews,
};

// Whether each view, or a view below it, holds a signal primitive. Sub-views always come after
// their parent, so one backward pass settles every view.
inline std::vector<bool> viewsWithSignals(const ViewList &views)
{
    std::vector<bool> has(views.size(), false);
    for (std::size_t v = views.size(); v-- > 0;) {
        const ViewRecord &view = views.at(static_cast<ViewList::Index>(v));
        has[v] = std::any_of(view.objectTypes.begin(), view.objectTypes.end(), isSignalType)
            || std::any_of(view.subViews.begin(), view.subViews.end(), [&](std::uint32_t c) { return has[c]; });
    }
    return has;
}

// Sub-views with signal primitives that their parent does not link to, as (view, sub-view);
// linked sub-views are descended into, from the root down.
inline std::vector<std::pair<ViewList::Index, ViewList::Index>> unlinkedViewPairs(const ViewList &views)
{
    std::vector<std::pair<ViewList::Index, ViewList::Index>> unlinked;
    if (views.empty())
        return unlinked;
    const std::vector<bool> hasSignals = viewsWithSignals(views);
    struct Frame {
        ViewList::Index view;
        std::size_t next;
        std::unordered_set<std::string> links;
    };
    auto frameOf = [&](ViewList::Index v) {
        const ViewRecord &view = views.at(v);
        return Frame{v, 0, {view.linkedViews.begin(), view.linkedViews.end()}};
    };
    std::vector<Frame> stack; // no recursion: views can nest deeply
    stack.push_back(frameOf(0));
    while (!stack.empty()) {
        Frame &top = stack.back();
        const ViewRecord &parent = views.at(top.view);
        if (top.next == parent.subViews.size()) {
            stack.pop_back();
            continue;
        }
        const ViewList::Index c = parent.subViews[top.next++];
        const ViewRecord &child = views.at(c);
        if (top.links.count(child.id))
            stack.push_back(frameOf(c));
        else if (hasSignals[c])
            unlinked.emplace_back(top.view, c);
    }
    return unlinked;
}

inline void detectUnlinkedViews(const RuleInput &input, std::vector<Finding> &out)
{
    const ViewList &views = input.report.views();
    for (const auto &[v, c] : unlinkedViewPairs(views)) {
        Finding f = kUnlinkedViewRule.finding(views.at(v).fullName + " с подвидом " + views.at(c).name, input.report.view(v));
        f.locations.push_back(input.report.view(c));
        out.push_back(std::move(f));
    }
}

} // namespace mapanalyzer
