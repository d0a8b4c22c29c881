/*
 * Reports primitives that share an id attribute, as a constant rule entry plus the detector it
 * points to. The detector has the report search its records by id and turns each shared id into a
 * run of findings, one per record holding it. Findings of one run carry the same context text and
 * group number, which keeps them together.
 */
#pragma once
#include "analysis/FindingsReport.h"
#include "analysis/rules/Rule.h"

namespace mapanalyzer {

// Declared ahead because the rule constant stores this function's address, while the body below
// needs the finished constant to build its findings.
inline void detectDuplicateObjectIds(const RuleInput &input, std::vector<Finding> &out);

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
    .detect = detectDuplicateObjectIds,
    .offersObjectIdFix = true,
};

// One group per identifier held by two records or more, listed under "type~id" of the record
// whose search found them.
inline void detectDuplicateObjectIds(const RuleInput &input, std::vector<Finding> &out)
{
    const FindingsReport &report = input.report;
    const ObjectRegistry &registry = report.registry();
    input.report.forEachShared(SharedKey::Id, [&](const RecordSearch::Shared &shared) {
        // Built once per group from the record in shared.at, not from each candidate, so the
        // context stays identical across the group: group name "Pump" and id "42" give "Pump~42".
        const std::string typeAndId =
            report.groupName(shared.at.group) + "~" + std::string(registry.text(registry.rec(shared.at.rec).id));
        for (const FindingsReport::Candidate &c : shared.records) {
            const ObjectRecord &r = registry.rec(c.rec);
            out.push_back(kDuplicateObjectIdRule.finding(std::string(registry.text(r.view)) + ". " + std::string(registry.firstTag(r)),
                                                         report.primitive(c.rec), typeAndId, shared.number));
        }
    });
}

} // namespace mapanalyzer
