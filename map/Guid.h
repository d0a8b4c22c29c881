#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace mapanalyzer {

// A GUID as its 16 bytes, in the order of its text form; GUIDs compare as bytes, never as text.
struct Guid {
    std::array<std::uint8_t, 16> bytes{};

    friend bool operator==(const Guid &, const Guid &) = default;

    // Parses the braced 38-character form "{8-4-4-4-12}", hex digits in either case.
    static std::optional<Guid> parse(std::string_view braced);
    // Parses "{" + key + "}" or throws "'{key}' is not a valid GUID value".
    static Guid fromKey(std::string_view key);
    // A fresh random GUID.
    static Guid generate();

    // 36 characters, upper case, without braces.
    std::string toString() const;
};

struct GuidHash {
    std::size_t operator()(const Guid &g) const noexcept;
};

} // namespace mapanalyzer
