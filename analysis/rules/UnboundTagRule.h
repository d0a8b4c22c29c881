#pragma once
#include "analysis/FindingsReport.h"
#include "analysis/rules/Rule.h"

namespace mapanalyzer {

// A primitive that shows a signal but has no tag.
inline constexpr Rule kUnboundTagRule{
    FindingRule::UnboundTag,
    "unbound-tag",
    FindingLevel::Warning,
    "Непривязанные теги - ",
    kFixInScadaAdvice,
    true,
    true,
    SectionLayout::Paths,
    {"UnboundTag", "A primitive that needs a tag has none bound.",
     "A primitive of a type that shows a signal has an empty tag entry, so it shows nothing.",
     "Bind the primitive to its signal in the SCADA, or remove it.",
     "Примитиву, которому нужен тег, тег не назначен."},
    0.55,
    [](const RuleInput &in, std::vector<Finding> &out) { in.report.unboundTags(out); },
};

} // namespace mapanalyzer
