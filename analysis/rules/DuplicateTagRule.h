#pragma once
#include "analysis/FindingsReport.h"
#include "analysis/rules/Rule.h"

namespace mapanalyzer {

// One signal bound to several primitives.
inline constexpr Rule kDuplicateTagRule{
    FindingRule::DuplicateTag,
    "duplicate-tag",
    FindingLevel::Warning,
    "Дублирование тегов - ",
    " (следует уточнить в SCADA)",
    true,
    true,
    SectionLayout::Groups,
    {"DuplicateTag", "A tag is bound to more than one primitive.",
     "Two or more primitives carry the same tag entry, so one signal drives several primitives. "
     "Tag-less primitive types are not checked.",
     "Check in the SCADA which primitive the signal belongs to and rebind or remove the others.",
     "Тег назначен нескольким примитивам."},
    0.4,
    [](const RuleInput &in, std::vector<Finding> &out) { in.report.duplicateTags(out); },
};

} // namespace mapanalyzer
