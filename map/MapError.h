#pragma once
#include <stdexcept>
#include <string>

namespace mapanalyzer {

// Every failure of the engine is one of these; its text is what the user sees.
class MapError : public std::runtime_error {
public:
    explicit MapError(const std::string &message) : std::runtime_error(message) {}
};

} // namespace mapanalyzer
