#pragma once
#include "analysis/FindingsReport.h"
#include "analysis/rules/Rule.h"

#include <string_view>
#include <unordered_map>

namespace mapanalyzer {

inline void detectDuplicateViewIds(const RuleInput &input, std::vector<Finding> &out);

// Views sharing an id: a primitive's link to that id may open either of them.
inline constexpr Rule kDuplicateViewIdRule{
    .id = "duplicate-view-id",
    .level = FindingLevel::Warning,
    .title = "Дублирование ID видов - ",
    .advice = kFixInScadaAdvice,
    .countsForExit = true,
    .onByDefault = false,
    .layout = SectionLayout::Groups,
    .text = {
        .name = "DuplicateViewId",
        .shortDescription = "A view identifier is used by more than one view.",
        .fullDescription = "Two or more views carry the same id attribute, so a link to that identifier is ambiguous: it may open "
            "any of them.",
        .help = "Give each view an identifier of its own in the SCADA, then check the links to it.",
        .russianTitle = "Идентификатор вида повторяется.",
    },
    .progressAfter = 0,
    .detect = detectDuplicateViewIds,
};

// One group per shared id, in the order the ids are first met; its views in document order.
// A view without an id shares nothing.
inline void detectDuplicateViewIds(const RuleInput &input, std::vector<Finding> &out)
{
    const ViewList &views = input.report.views();
    std::unordered_map<std::string_view, std::size_t> slotOfId;
    std::vector<std::vector<ViewList::Index>> viewsOfId;
    for (ViewList::Index v = 0; v < views.size(); ++v) {
        const std::string &id = views.at(v).id;
        if (id.empty())
            continue;
        const auto [slot, added] = slotOfId.try_emplace(id, viewsOfId.size());
        if (added)
            viewsOfId.emplace_back();
        viewsOfId[slot->second].push_back(v);
    }
    std::uint32_t group = 0;
    for (const std::vector<ViewList::Index> &same : viewsOfId) {
        if (same.size() < 2)
            continue;
        ++group;
        for (ViewList::Index v : same)
            out.push_back(kDuplicateViewIdRule.finding(views.at(v).fullName, input.report.view(v), views.at(v).id, group));
    }
}

} // namespace mapanalyzer
