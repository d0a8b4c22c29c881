#pragma once
#include "analysis/FindingsReport.h"
#include "analysis/rules/Rule.h"

namespace mapanalyzer {

// A primitive that shows a signal but has no tag.
inline constexpr Rule kUnboundTagRule{
    .id = "unbound-tag",
    .level = FindingLevel::Warning,
    .title = "Непривязанные теги - ",
    .advice = kFixInScadaAdvice,
    .countsForExit = true,
    .onByDefault = true,
    .layout = SectionLayout::Paths,
    .text = {
        .name = "UnboundTag",
        .shortDescription = "A primitive that needs a tag has none bound.",
        .fullDescription = "A primitive of a type that shows a signal has an empty tag entry, so it shows nothing.",
        .help = "Bind the primitive to its signal in the SCADA, or remove it.",
        .russianTitle = "Примитиву, которому нужен тег, тег не назначен.",
    },
    .progressAfter = 0.55,
    .detect = [](const RuleInput &in, std::vector<Finding> &out) { in.report.unboundTags(out); },
};

} // namespace mapanalyzer
