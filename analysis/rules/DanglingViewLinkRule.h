#pragma once
#include "analysis/FindingsReport.h"
#include "analysis/rules/Rule.h"

#include <string_view>
#include <unordered_set>

namespace mapanalyzer {

inline void detectDanglingViewLinks(const RuleInput &input, std::vector<Finding> &out);

// A primitive's AttachedView that names no view: clicking it opens nothing.
inline constexpr Rule kDanglingViewLinkRule{
    .id = "dangling-view-link",
    .level = FindingLevel::Warning,
    .title = "Ссылки на несуществующие виды - ",
    .advice = kFixInScadaAdvice,
    .countsForExit = true,
    .onByDefault = false,
    .layout = SectionLayout::Lines,
    .text = {
        .name = "DanglingViewLink",
        .shortDescription = "A primitive links to a view that does not exist.",
        .fullDescription = "A primitive's AttachedView names an identifier that no view of the map carries, so the link opens "
            "nothing.",
        .help = "Point the link at an existing view in the SCADA, or remove it.",
        .russianTitle = "Ссылка примитива на несуществующий вид.",
    },
    .progressAfter = 0,
    .detect = detectDanglingViewLinks,
};

// In document order. The link is read as the clean-up leaves it, so a reference it removes is
// not told twice; an empty AttachedView links nowhere and is no finding.
inline void detectDanglingViewLinks(const RuleInput &input, std::vector<Finding> &out)
{
    const ViewList &views = input.report.views();
    const ObjectRegistry &registry = input.report.registry();
    std::unordered_set<std::string_view> ids;
    for (ViewList::Index v = 0; v < views.size(); ++v)
        ids.insert(views.at(v).id);
    for (RecIndex i = 0; i < registry.recordCount(); ++i) {
        const std::string_view link = registry.text(registry.origin(i).attachedView);
        if (link.empty() || ids.contains(link))
            continue;
        FindingLocation at = input.report.primitive(i);
        const SharedText &type = at.typeName.empty() ? at.typeGuid : at.typeName;
        std::string message = "Тип - " + type + ". Вид - " + at.viewPath + ". Ссылка - " + std::string(link);
        out.push_back(kDanglingViewLinkRule.finding(std::move(message), std::move(at)));
    }
}

} // namespace mapanalyzer
