#pragma once
#include "analysis/FindingsReport.h"
#include "analysis/rules/Rule.h"

namespace mapanalyzer {

inline void detectDuplicateObjectIds(const RuleInput &input, std::vector<Finding> &out);

// An id attribute the SCADA expects to be unique, used more than once.
inline constexpr Rule kDuplicateObjectIdRule{
    .id = "duplicate-object-id",
    .level = FindingLevel::Warning,
    .title = "Дублирование ObjectID - ",
    .advice = " (следует нажать FixObjID)",
    .countsForExit = true,
    .onByDefault = true,
    .layout = SectionLayout::Paths,
    .text = {
        .name = "DuplicateObjectId",
        .shortDescription = "An object identifier is used more than once.",
        .fullDescription = "Two or more primitives carry the same object identifier (id attribute), which the SCADA expects to be "
            "unique.",
        .help = "Give every repeated identifier a fresh one: the window's FixObjID, or mapcheck --fix-ids.",
        .russianTitle = "Идентификатор объекта повторяется.",
    },
    .progressAfter = 0.85,
    .detect = detectDuplicateObjectIds,
    .offersObjectIdFix = true,
};

// One group per identifier held by two records or more, listed under "type~id" of the record
// whose search found them.
inline void detectDuplicateObjectIds(const RuleInput &input, std::vector<Finding> &out)
{
    FindingsReport &search = input.report;
    const ObjectRegistry &registry = search.registry();
    search.clearMarks();
    std::vector<FindingsReport::Candidate> found;
    std::uint32_t group = 0;
    for (std::size_t g = 0; g < search.order().size(); ++g) {
        for (RecIndex i : search.order()[g]) {
            if (!search.findById(i, found) || found.size() <= 1)
                continue;
            const std::string typeAndId = search.groupName(g) + "~" + std::string(registry.text(registry.rec(i).id));
            ++group;
            for (const FindingsReport::Candidate &c : found) {
                const ObjectRecord &r = registry.rec(c.rec);
                out.push_back(kDuplicateObjectIdRule.finding(
                    std::string(registry.text(r.view)) + ". " + std::string(registry.firstTag(r)), search.primitive(c.rec),
                    typeAndId, group));
            }
        }
    }
}

} // namespace mapanalyzer
