#pragma once
#include <string>
#include <string_view>

namespace mapanalyzer {

// Tag texts name the OPC server by a fixed GUID, written in full or as "{...}".
inline constexpr std::string_view kTagGuidLong = "{188D08EC-72CB-425B-8EA8-EE2308736440}";
inline constexpr std::string_view kTagGuidShort = "{...}";

// Every long form replaced by the short one (left to right, no overlap, case-sensitive).
std::string collapseTagGuid(std::string_view text);
// Every short form replaced by the long one.
std::string expandTagGuid(std::string_view text);

} // namespace mapanalyzer
