#pragma once
#include "analysis/FindingsReport.h"
#include "analysis/rules/Rule.h"

namespace mapanalyzer {

// An id attribute the SCADA expects to be unique, used more than once.
inline constexpr Rule kDuplicateObjectIdRule{
    .id = "duplicate-object-id",
    .level = FindingLevel::Warning,
    .title = "Дублирование ObjectID - ",
    .advice = " (следует нажать FixObjID)",
    .countsForExit = true,
    .onByDefault = true,
    .layout = SectionLayout::Paths,
    .text = {
        .name = "DuplicateObjectId",
        .shortDescription = "An object identifier is used more than once.",
        .fullDescription = "Two or more primitives carry the same object identifier (id attribute), which the SCADA expects to be "
            "unique.",
        .help = "Give every repeated identifier a fresh one: the window's FixObjID, or mapcheck --fix-ids.",
        .russianTitle = "Идентификатор объекта повторяется.",
    },
    .progressAfter = 0.85,
    .detect = [](const RuleInput &in, std::vector<Finding> &out) { in.report.duplicateObjectIds(out); },
};

} // namespace mapanalyzer
