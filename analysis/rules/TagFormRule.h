#pragma once
#include "analysis/FindingsReport.h"
#include "analysis/rules/Rule.h"

#include <string>
#include <string_view>

namespace mapanalyzer {

inline void detectTagForms(const RuleInput &input, std::vector<Finding> &out);

// A tag written wrongly: blanks at its ends or an empty segment name no signal.
inline constexpr Rule kTagFormRule{
    .id = "tag-form",
    .level = FindingLevel::Warning,
    .title = "Неверная запись тегов - ",
    .advice = kFixInScadaAdvice,
    .countsForExit = true,
    .onByDefault = false,
    .layout = SectionLayout::Lines,
    .text = {
        .name = "TagForm",
        .shortDescription = "A tag has blanks at its ends or an empty segment.",
        .fullDescription = "A primitive's tag entry starts or ends with a blank, or has an empty segment (two dots in a row, or "
            "a dot at its start or end), so it names no signal the SCADA knows.",
        .help = "Correct the tag in the SCADA.",
        .russianTitle = "Тег записан с ошибкой.",
    },
    .progressAfter = 0,
    .detect = detectTagForms,
};

// Whether `tag` has an empty dot-separated segment. The dots inside braces belong to the
// server's name ("{...}.DA.X"), not to the tag's segments.
constexpr bool hasEmptySegment(std::string_view tag)
{
    int braces = 0;
    bool empty = true; // the segment read so far
    for (const char c : tag) {
        if (c == '.' && braces == 0) {
            if (empty)
                return true;
            empty = true;
            continue;
        }
        if (c == '{')
            ++braces;
        else if (c == '}' && braces > 0)
            --braces;
        empty = false;
    }
    return empty;
}

// Whether a non-empty `tag` has a blank at an end or an empty segment.
constexpr bool isMalformedTag(std::string_view tag)
{
    constexpr std::string_view kBlanks = " \t\r\n";
    return kBlanks.find(tag.front()) != std::string_view::npos || kBlanks.find(tag.back()) != std::string_view::npos
        || hasEmptySegment(tag);
}

// In document order, one finding per malformed tag entry. The entries read are those the tag
// searches read (named types that are not tag-less), each as the registry holds it; an empty
// entry is an unbound tag, not a malformed one.
inline void detectTagForms(const RuleInput &input, std::vector<Finding> &out)
{
    const FindingsReport &search = input.report;
    const ObjectRegistry &registry = search.registry();
    for (RecIndex i = 0; i < registry.recordCount(); ++i) {
        if (!search.searchesTags(registry.origin(i).group))
            continue;
        for (TextId tagId : registry.tags(registry.rec(i))) {
            const std::string_view tag = registry.text(tagId);
            if (tag.empty() || !isMalformedTag(tag))
                continue;
            FindingLocation at = search.primitive(i, tagId);
            std::string message = "Тип - " + at.typeName + ". Вид - " + at.viewPath + ". Тег - \"" + std::string(tag) + "\"";
            out.push_back(kTagFormRule.finding(std::move(message), std::move(at)));
        }
    }
}

} // namespace mapanalyzer
