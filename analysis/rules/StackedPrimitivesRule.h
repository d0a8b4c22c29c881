#pragma once
#include "analysis/FindingsReport.h"
#include "analysis/rules/Rule.h"

namespace mapanalyzer {

// Primitives of one view on the same spot: only the top one can be seen or clicked.
inline constexpr Rule kStackedPrimitivesRule{
    .id = "stacked-primitives",
    .level = FindingLevel::Warning,
    .title = "Сдвоенные примитивы - ",
    .advice = kFixInScadaAdvice,
    .countsForExit = true,
    .onByDefault = true,
    .layout = SectionLayout::Groups,
    .text = {
        .name = "StackedPrimitives",
        .shortDescription = "Primitives stand on top of each other.",
        .fullDescription = "Two or more primitives of one view share position and transformation, so only the top one can be seen "
            "or clicked.",
        .help = "Move or remove the extra primitives in the SCADA.",
        .russianTitle = "Примитивы лежат друг на друге.",
    },
    .progressAfter = 0.7,
    .detect = [](const RuleInput &in, std::vector<Finding> &out) { in.report.stackedPrimitives(out); },
};

} // namespace mapanalyzer
