#pragma once
#include "analysis/FindingsReport.h"
#include "analysis/rules/Rule.h"

namespace mapanalyzer {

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
    .detect = [](const RuleInput &in, std::vector<Finding> &out) { in.report.duplicateTags(out); },
};

} // namespace mapanalyzer
