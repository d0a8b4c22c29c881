#pragma once
#include "analysis/FindingsReport.h"
#include "analysis/rules/Rule.h"
#include <string>

namespace mapanalyzer {

inline void detectRepairedViewReferences(const RuleInput &input, std::vector<Finding> &out);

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
    .detect = detectRepairedViewReferences,
};

// The section's line: its title and count, with its advice when the repairs were saved.
inline std::string repairedReferencesLine(std::size_t count, bool repairsWritten)
{
    std::string line = std::string(kRepairedViewReferenceRule.title) + std::to_string(count);
    if (count > 0 && repairsWritten)
        line += kRepairedViewReferenceRule.advice;
    return line;
}

// Saved, a repair is done and only worth a note; unsaved, the map still holds the reference.
inline void detectRepairedViewReferences(const RuleInput &input, std::vector<Finding> &out)
{
    const std::string line = repairedReferencesLine(input.repaired.size(), input.repairsWritten);
    for (RecIndex i : input.repaired) {
        Finding f = kRepairedViewReferenceRule.finding(line, input.report.primitive(i));
        if (input.repairsWritten)
            f.level = FindingLevel::Note;
        out.push_back(std::move(f));
    }
}

} // namespace mapanalyzer
