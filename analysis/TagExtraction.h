#pragma once
#include "map/PrimitiveKinds.h"

#include <string>
#include <string_view>
#include <vector>

namespace mapanalyzer {

// The tag texts of a subtyped primitive, cut from its structured tag text by the subtype's rule.
std::vector<std::string> extractSubtypeTags(std::string_view subtype, std::string_view tagText);

// Text helpers of the extraction, exposed for tests.
// The text before the first `mark` (all of it when there is none); `input` keeps what follows.
std::string_view Cut(std::string_view &input, std::string_view mark);
// Items of a comma-separated list in which "\|" quotes an item.
std::vector<std::string> splitList(std::string_view text);
// The text before the first "=", or the whole item.
std::string_view namePart(std::string_view item);

} // namespace mapanalyzer
