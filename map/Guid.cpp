/*
 * Converts 16-byte GUIDs to and from text, makes random ones and hashes them. parse reports bad
 * text as an empty optional; fromKey builds on it, adding the braces a bare key lacks and turning
 * that failure into an exception. toString writes no braces, so its result reads back through
 * fromKey, not parse.
 */
#include "map/Guid.h"

#include "map/MapError.h"

#include <QUuid>
#include <cstring>

namespace mapanalyzer {
namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<Guid> Guid::parse(std::string_view s)
{
    if (s.size() != 38 || s.front() != '{' || s.back() != '}')
        return std::nullopt;
    Guid g;
    std::size_t byte = 0;
    // Dashes stand at 9, 14, 19 and 24, so digit pairs never straddle one and s[i + 1] stays
    // before the closing brace; the 32 digits fill exactly 16 bytes.
    for (std::size_t i = 1; i < 37;) {
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (s[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        const int hi = hexValue(s[i]);
        const int lo = hexValue(s[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        g.bytes[byte++] = static_cast<std::uint8_t>(hi * 16 + lo);
        i += 2;
    }
    return g;
}

Guid Guid::fromKey(std::string_view key)
{
    std::string braced;
    braced.reserve(key.size() + 2);
    braced += '{';
    braced += key;
    braced += '}';
    if (auto g = parse(braced))
        return *g;
    throw subjectError(MapErrorKind::NotAGuid, "'" + braced + "' is not a valid GUID value", braced);
}

Guid Guid::generate()
{
    // RFC 4122 order puts the bytes as the text shows them, which toString relies on.
    const QByteArray raw = QUuid::createUuid().toRfc4122();
    Guid g;
    std::memcpy(g.bytes.data(), raw.constData(), 16);
    return g;
}

std::string Guid::toString() const
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += '-';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::size_t GuidHash::operator()(const Guid &g) const noexcept
{
    std::uint64_t a, b;
    std::memcpy(&a, g.bytes.data(), 8);
    std::memcpy(&b, g.bytes.data() + 8, 8);
    // Without the multiplication, GUIDs whose two halves are equal would all XOR to 0 and collide.
    return std::hash<std::uint64_t>{}(a ^ (b * 0x9E3779B97F4A7C15ull));
}

} // namespace mapanalyzer
