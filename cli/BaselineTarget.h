#pragma once
#include "cli/MapInputs.h"

#include <optional>
#include <string>

namespace mapanalyzer {

// Why --write-baseline must not replace this file; nullopt when it may. Only a new file or an
// earlier baseline is replaced: never one of the call's maps, however named, another file, a
// folder, a device or a pipe.
std::optional<std::string> baselineTargetRefusal(const std::string &target, const MapInputs &maps);

} // namespace mapanalyzer
