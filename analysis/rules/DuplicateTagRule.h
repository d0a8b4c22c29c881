#pragma once
#include "analysis/FindingsReport.h"
#include "analysis/rules/Rule.h"

namespace mapanalyzer {

inline void detectDuplicateTags(const RuleInput &input, std::vector<Finding> &out);

// One signal bound to several primitives.
inline constexpr Rule kDuplicateTagRule{
    .id = "duplicate-tag",
    .level = FindingLevel::Warning,
    .title = "Дублирование тегов - ",
    .advice = " (следует уточнить в SCADA)",
    .countsForExit = true,
    .onByDefault = true,
    .layout = SectionLayout::Groups,
    .text = {
        .name = "DuplicateTag",
        .shortDescription = "A tag is bound to more than one primitive.",
        .fullDescription = "Two or more primitives carry the same tag entry, so one signal drives several primitives. "
            "Tag-less primitive types are not checked.",
        .help = "Check in the SCADA which primitive the signal belongs to and rebind or remove the others.",
        .russianTitle = "Тег назначен нескольким примитивам.",
    },
    .progressAfter = 0.4,
    .detect = detectDuplicateTags,
};

// One group per tag found on two records or more, in the order the inventory lists the records
// and each record's tag entries; a record joins the group of its first shared tag only.
inline void detectDuplicateTags(const RuleInput &input, std::vector<Finding> &out)
{
    FindingsReport &search = input.report;
    const ObjectRegistry &registry = search.registry();
    search.clearMarks();
    std::vector<FindingsReport::Candidate> found;
    std::uint32_t group = 0;
    for (const std::vector<RecIndex> &recs : search.order()) {
        for (RecIndex i : recs) {
            for (TextId tagId : registry.tags(registry.rec(i))) {
                if (search.marked(i) || tagId == TextPool::kEmpty)
                    continue;
                if (search.findByTag(tagId, found) && found.size() > 1) {
                    ++group;
                    for (const FindingsReport::Candidate &c : found)
                        out.push_back(kDuplicateTagRule.finding(
                            "Тип - " + search.groupName(c.group) + ". Вид - " + std::string(registry.text(registry.rec(c.rec).view)),
                            search.primitive(c.rec, tagId), std::string(registry.text(tagId)), group));
                } else {
                    // A tag used once is no finding, and must not hide its records from
                    // the searches for their other tags.
                    for (const FindingsReport::Candidate &c : found)
                        search.unmark(c.rec);
                }
            }
        }
    }
}

} // namespace mapanalyzer
