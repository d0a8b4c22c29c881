/*
 * Reports primitives that lie on one spot of a view, as numbered groups with the spot as their
 * shared context. The detector walks the records in the search's order, asks the search for the
 * stack each one belongs to, and turns every member of a real stack into a finding. It depends on
 * the marks kept in the shared FindingsReport, so these are cleared before the walk.
 */
#pragma once
#include "analysis/FindingsReport.h"
#include "analysis/rules/Rule.h"

namespace mapanalyzer {

// Declared ahead because the rule constant takes this function's address while the function's body
// uses the constant.
inline void detectStackedPrimitives(const RuleInput &input, std::vector<Finding> &out);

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
    .detect = detectStackedPrimitives,
};

// One group per spot shared by two records or more, under "(X:..,Y:..) view"; records at the
// origin are not checked.
inline void detectStackedPrimitives(const RuleInput &input, std::vector<Finding> &out)
{
    FindingsReport &search = input.report;
    const ObjectRegistry &registry = search.registry();
    search.clearMarks();
    std::vector<FindingsReport::Candidate> found;
    // Raised before use, so the first stack is group 1; 0 is what Rule::finding gives a finding
    // without a group.
    std::uint32_t group = 0;
    for (const std::vector<RecIndex> &recs : search.order()) {
        for (RecIndex i : recs) {
            // A stack needs at least two candidates; a record found alone gives no finding and
            // uses up no group number.
            if (!search.findStacked(i, found) || found.size() <= 1)
                continue;
            const ObjectRecord &record = registry.rec(i);
            // Built once from the record that led to the stack and passed to each of its findings,
            // so they all carry the same context line.
            const std::string spot = "(X:" + std::to_string(record.x) + ",Y:" + std::to_string(record.y) + ") "
                + std::string(registry.text(record.view));
            ++group;
            for (const FindingsReport::Candidate &c : found)
                out.push_back(kStackedPrimitivesRule.finding(
                    "Тип - " + search.groupName(c.group) + ". Тег - " + std::string(registry.firstTag(registry.rec(c.rec))),
                    search.primitive(c.rec), spot, group));
        }
    }
}

} // namespace mapanalyzer
