#pragma once
#include "analysis/FindingsReport.h"
#include "analysis/rules/Rule.h"

namespace mapanalyzer {

// A faulty view reference the walk removed: a repair, so it does not make a run unclean.
inline constexpr Rule kRepairedViewReferenceRule{
    FindingRule::RepairedViewReference,
    "repaired-view-reference",
    FindingLevel::Warning,
    "AttachedView - ",
    " (исправлено)",
    false,
    true,
    SectionLayout::Repairs,
    {"RepairedViewReference", "A faulty view reference was removed.",
     "A primitive of the view-link type carried an Attached element; the run removes it (and its AttachedView) "
     "and, unless it only analyses, saves the map after a backup.",
     "Nothing to do after a saved run; with --dry-run or standard input run mapcheck on the file to repair it.",
     "Ошибочная ссылка на вид удалена."},
    0.0,
    [](const RuleInput &in, std::vector<Finding> &out) {
        in.report.repairedReferences(in.repaired, in.repairsWritten, out);
    },
};

} // namespace mapanalyzer
