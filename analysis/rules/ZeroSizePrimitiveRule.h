/*
 * Reports primitives whose recorded width or height is zero or negative. The detector reads the
 * sizes from each record's origin and builds a location and message only for those that fail the
 * test. It uses no search marks, so it does not depend on what other rules ran before it.
 */
#pragma once
#include "analysis/FindingsReport.h"
#include "analysis/rules/Rule.h"

#include <optional>
#include <string>

namespace mapanalyzer {

inline void detectZeroSizePrimitives(const RuleInput &input, std::vector<Finding> &out);

// A Rect of no width or height: the primitive is drawn as nothing and cannot be clicked.
inline constexpr Rule kZeroSizePrimitiveRule{
    .id = "zero-size-primitive",
    .level = FindingLevel::Warning,
    .title = "Примитивы нулевого размера - ",
    .advice = kFixInScadaAdvice,
    .countsForExit = true,
    .onByDefault = false,
    .layout = SectionLayout::Lines,
    .text = {
        .name = "ZeroSizePrimitive",
        .shortDescription = "A primitive has a width or height of zero or less.",
        .fullDescription = "A primitive's Rect gives a width or a height of zero or less, so the primitive is invisible on its view "
            "and cannot be clicked.",
        .help = "Give the primitive its size in the SCADA, or remove it.",
        .russianTitle = "Примитив нулевого размера.",
    },
    .progressAfter = 0,
    .detect = detectZeroSizePrimitives,
};

namespace detail {
// An absent size gives false, so only a stated one can fail: 0 and -5 do, 1 does not.
inline bool notPositive(std::optional<std::int32_t> size) { return size && *size <= 0; }
// Needed because one side may be absent while the other is reported: no width with height 0 reads
// "? x 0".
inline std::string sizeText(std::optional<std::int32_t> size) { return size ? std::to_string(*size) : "?"; }
} // namespace detail

// In document order; a size the map does not give (no Rect, no such attribute) is no finding.
inline void detectZeroSizePrimitives(const RuleInput &input, std::vector<Finding> &out)
{
    const ObjectRegistry &registry = input.report.registry();
    for (RecIndex i = 0; i < registry.recordCount(); ++i) {
        const RecordOrigin &origin = registry.origin(i);
        // One bad side is enough: width 0 with height 20 is reported as "0 x 20".
        if (!detail::notPositive(origin.width) && !detail::notPositive(origin.height))
            continue;
        FindingLocation at = input.report.primitive(i);
        // A type without a name is shown by its GUID, so the message still tells which type it is.
        const SharedText &type = at.typeName.empty() ? at.typeGuid : at.typeName;
        // Built before the location is moved into the finding, since it reads the type and view
        // path from it.
        std::string message = "Тип - " + type + ". Вид - " + at.viewPath + ". Размер - "
            + detail::sizeText(origin.width) + " x " + detail::sizeText(origin.height);
        out.push_back(kZeroSizePrimitiveRule.finding(std::move(message), std::move(at)));
    }
}

} // namespace mapanalyzer
