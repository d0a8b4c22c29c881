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
    const FindingsReport &report = input.report;
    const ObjectRegistry &registry = report.registry();
    input.report.forEachShared(SharedKey::Tag, [&](const RecordSearch::Shared &shared) {
        for (const FindingsReport::Candidate &c : shared.records)
            out.push_back(kDuplicateTagRule.finding(
                "Тип - " + report.groupName(c.group) + ". Вид - " + std::string(registry.text(registry.rec(c.rec).view)),
                report.primitive(c.rec, shared.tag), std::string(registry.text(shared.tag)), shared.number));
    });
}

} // namespace mapanalyzer
