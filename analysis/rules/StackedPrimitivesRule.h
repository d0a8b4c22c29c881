#pragma once
#include "analysis/FindingsReport.h"
#include "analysis/rules/Rule.h"

namespace mapanalyzer {

// Primitives of one view on the same spot: only the top one can be seen or clicked.
inline constexpr Rule kStackedPrimitivesRule{
    FindingRule::StackedPrimitives,
    "stacked-primitives",
    FindingLevel::Warning,
    "Сдвоенные примитивы - ",
    kFixInScadaAdvice,
    true,
    true,
    SectionLayout::Groups,
    {"StackedPrimitives", "Primitives stand on top of each other.",
     "Two or more primitives of one view share position and transformation, so only the top one can be seen "
     "or clicked.",
     "Move or remove the extra primitives in the SCADA.",
     "Примитивы лежат друг на друге."},
    0.7,
    [](const RuleInput &in, std::vector<Finding> &out) { in.report.stackedPrimitives(out); },
};

} // namespace mapanalyzer
