#pragma once
#include <charconv>
#include <stdexcept>
#include <string>
#include <string_view>

namespace mapanalyzer::bench {

// An option's value as a number of 1 or more; `tool` leads the message when it is not one.
inline int positiveNumber(const std::string &tool, const std::string &option, std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1)
        throw std::invalid_argument(tool + ": " + option + " needs a positive number");
    return value;
}

} // namespace mapanalyzer::bench
