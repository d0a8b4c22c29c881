#pragma once
#include "analysis/SharedText.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mapanalyzer {

// What a finding was found by: its entry in a rule registry (analysis/rules/).
struct Rule;

enum class FindingLevel : std::uint8_t { Note, Warning, Error };

// The rule's stable id: code that only holds findings needs no more.
std::string_view ruleId(const Rule *rule);

constexpr std::string_view levelName(FindingLevel level)
{
    switch (level) {
    case FindingLevel::Note: return "note";
    case FindingLevel::Warning: return "warning";
    case FindingLevel::Error: return "error";
    }
    return "";
}

// Where an element's start tag stands in the map as it was read; 1-based, 0 when unknown.
struct SourcePlace {
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    bool known() const { return line != 0; }
};

// One primitive (an Object) or one view (a Container) that a finding involves. Its texts are
// shared with the other locations that repeat them.
struct FindingLocation {
    enum class Kind : std::uint8_t { Primitive, View };
    Kind kind = Kind::Primitive;
    SharedText viewPath;   // the view's full name, as the report writes it
    SharedText objectId;   // the id attribute; for a view, its own id
    SharedText typeGuid;   // as written in the map, without braces
    SharedText typeName;   // the catalogue name, "" when the catalogue has none
    SharedText tag;        // the tag entry the finding is about, "" when none
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::optional<std::int32_t> width;  // from a Rect, when it gives one
    std::optional<std::int32_t> height;
    SourcePlace place;
};

// One finding: a rule, its level, the report's own line, and what it involves.
// A run gives one finding per item its section counts (a section's total is the number of
// its findings); the primitive or view the line names is the first location.
struct Finding {
    const Rule *rule = nullptr;
    FindingLevel level = FindingLevel::Warning;
    std::string message; // the report tree's text for it, unchanged
    std::vector<FindingLocation> locations;
    // The report line it is listed under: the shared tag, the shared spot "(X:..,Y:..) view",
    // the view (unbound tags; `message` is then the type), or "type~id" (duplicate ids, where
    // "~" separates tree levels); "" when it stands directly under its section.
    std::string context;
    // Findings listed together under one line share a number, from 1 in report order; 0: none.
    std::uint32_t group = 0;
};

} // namespace mapanalyzer
