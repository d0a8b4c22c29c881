#pragma once
#include "analysis/FindingsReport.h"
#include "analysis/rules/Rule.h"

namespace mapanalyzer {

// A faulty view reference the walk removed: a repair, so it does not make a run unclean.
inline constexpr Rule kRepairedViewReferenceRule{
    .id = "repaired-view-reference",
    .level = FindingLevel::Warning,
    .title = "AttachedView - ",
    .advice = " (исправлено)",
    .countsForExit = false,
    .onByDefault = true,
    .layout = SectionLayout::Repairs,
    .text = {
        .name = "RepairedViewReference",
        .shortDescription = "A faulty view reference was removed.",
        .fullDescription = "A primitive of the view-link type carried an Attached element; the run removes it (and its AttachedView) "
            "and, unless it only analyses, saves the map after a backup.",
        .help = "Nothing to do after a saved run; with --dry-run or standard input run mapcheck on the file to repair it.",
        .russianTitle = "Ошибочная ссылка на вид удалена.",
    },
    .progressAfter = 0.0,
    .detect = [](const RuleInput &in, std::vector<Finding> &out) {
        in.report.repairedReferences(in.repaired, in.repairsWritten, out);
    },
};

} // namespace mapanalyzer
