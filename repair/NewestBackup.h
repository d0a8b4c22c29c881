#pragma once
#include <optional>
#include <string>

namespace mapanalyzer {

// The most recent backup of the map in the folder "backup" beside it, by the time its name
// carries and then its "_2", "_3"... suffix; nullopt when the folder holds none.
std::optional<std::string> newestBackup(const std::string &mapPath);

} // namespace mapanalyzer
