#pragma once
#include <string_view>

namespace mapanalyzer {

// Primitives of this type keep a structured tag text and name their real type by `subtype`.
inline constexpr std::string_view kSubtypedKind = "816730F1-500D-4005-99ED-137C51B56726";

// The one type whose view references (Attached, AttachedView) are faulty: the clean-up removes
// its first Attached and AttachedView elements.
inline constexpr std::string_view kAttachedRepairKind = "835B4201-A874-4E62-811C-370F9E4D93CF";

} // namespace mapanalyzer
