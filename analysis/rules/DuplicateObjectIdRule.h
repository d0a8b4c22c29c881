#pragma once
#include "analysis/FindingsReport.h"
#include "analysis/rules/Rule.h"

namespace mapanalyzer {

// An id attribute the SCADA expects to be unique, used more than once.
inline constexpr Rule kDuplicateObjectIdRule{
    FindingRule::DuplicateObjectId,
    "duplicate-object-id",
    FindingLevel::Warning,
    "Дублирование ObjectID - ",
    " (следует нажать FixObjID)",
    true,
    true,
    SectionLayout::Paths,
    {"DuplicateObjectId", "An object identifier is used more than once.",
     "Two or more primitives carry the same object identifier (id attribute), which the SCADA expects to be "
     "unique.",
     "Give every repeated identifier a fresh one: the window's FixObjID, or mapcheck --fix-ids.",
     "Идентификатор объекта повторяется."},
    0.85,
    [](const RuleInput &in, std::vector<Finding> &out) { in.report.duplicateObjectIds(out); },
};

} // namespace mapanalyzer
