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
    const FindingsReport &report = input.report;
    const ObjectRegistry &registry = report.registry();
    input.report.forEachShared(SharedKey::Spot, [&](const RecordSearch::Shared &shared) {
        const ObjectRecord &record = registry.rec(shared.at.rec);
        const std::string spot = "(X:" + std::to_string(record.x) + ",Y:" + std::to_string(record.y) + ") "
            + std::string(registry.text(record.view));
        for (const FindingsReport::Candidate &c : shared.records)
            out.push_back(kStackedPrimitivesRule.finding(
                "Тип - " + report.groupName(c.group) + ". Тег - " + std::string(registry.firstTag(registry.rec(c.rec))),
                report.primitive(c.rec), spot, shared.number));
    });
}

} // namespace mapanalyzer
