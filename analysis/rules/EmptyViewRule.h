#pragma once
#include "analysis/FindingsReport.h"
#include "analysis/rules/Rule.h"

namespace mapanalyzer {

inline void detectEmptyViews(const RuleInput &input, std::vector<Finding> &out);

// A view with nothing on it and nothing below it: operators who open it see a blank screen.
inline constexpr Rule kEmptyViewRule{
    .id = "empty-view",
    .level = FindingLevel::Warning,
    .title = "Пустые виды - ",
    .advice = kFixInScadaAdvice,
    .countsForExit = true,
    .onByDefault = false,
    .layout = SectionLayout::Lines,
    .text = {
        .name = "EmptyView",
        .shortDescription = "A view has neither primitives nor sub-views.",
        .fullDescription = "A view holds no primitive and no sub-view, so opening it shows an empty screen; it is usually left over "
            "from an edit or not yet filled.",
        .help = "Fill the view or remove it, and the links to it, in the SCADA.",
        .russianTitle = "Вид без примитивов и подвидов.",
    },
    .progressAfter = 0,
    .detect = detectEmptyViews,
};

// In document order. A view whose only content is sub-views is not empty, even when they are.
inline void detectEmptyViews(const RuleInput &input, std::vector<Finding> &out)
{
    const ViewList &views = input.report.views();
    for (ViewList::Index v = 0; v < views.size(); ++v) {
        const ViewRecord &view = views.at(v);
        if (view.objectTypes.empty() && view.subViews.empty())
            out.push_back(kEmptyViewRule.finding(view.fullName, input.report.view(v)));
    }
}

} // namespace mapanalyzer
