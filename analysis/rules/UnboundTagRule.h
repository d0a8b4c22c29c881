/*
 * Holds one rule as a compile-time record and the function that its detect pointer leads to. When
 * run, the function walks the unbound candidates the report hands it and appends one finding for
 * each.
 */
#pragma once
#include "analysis/FindingsReport.h"
#include "analysis/rules/Rule.h"

namespace mapanalyzer {

// Declared ahead of the rule, which stores its address; the body comes after, because it builds
// its findings through the finished rule.
inline void detectUnboundTags(const RuleInput &input, std::vector<Finding> &out);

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
    .detect = detectUnboundTags,
    .countsUnboundTags = true,
};

// Listed under their view, in the inventory's order.
inline void detectUnboundTags(const RuleInput &input, std::vector<Finding> &out)
{
    const FindingsReport &report = input.report;
    const ObjectRegistry &registry = report.registry();
    // Findings are appended in the order of the walk, and what out already holds stays. A
    // candidate carries a group and a record: the group gives the name, the record gives the
    // primitive and, through the registry, its view.
    report.forEachUnbound([&](const FindingsReport::Candidate &c) {
        out.push_back(kUnboundTagRule.finding(report.groupName(c.group), report.primitive(c.rec),
                                              std::string(registry.text(registry.rec(c.rec).view))));
    });
}

} // namespace mapanalyzer
