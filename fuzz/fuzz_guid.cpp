// GUID texts: parse never fails other than by giving nothing, a parsed GUID formats back to
// the same bytes, and letter case does not matter.
#include "FuzzCheck.h"
#include "map/Guid.h"
#include "map/MapError.h"

#include <cctype>
#include <cstdint>
#include <string>

using namespace mapanalyzer;

namespace {

std::string upper(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const std::optional<Guid> parsed = Guid::parse(text);

    // fromKey adds the braces itself and throws exactly when parse gives nothing.
    const std::string_view key = text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string_view();
    bool keyParsed = false;
    try {
        keyParsed = text.size() >= 2 && text.front() == '{' && text.back() == '}' && Guid::fromKey(key) == parsed;
    } catch (const MapError &) {
        FUZZ_CHECK(!parsed);
    }
    if (!parsed)
        return 0;
    FUZZ_CHECK(keyParsed);

    const std::string formatted = parsed->toString();
    FUZZ_CHECK(formatted.size() == 36);
    FUZZ_CHECK(Guid::parse("{" + formatted + "}") == parsed, "parse(format(g)) differs from g");
    FUZZ_CHECK(formatted == upper(text.substr(1, 36)), "formatting does not give the text back in upper case");
    FUZZ_CHECK(Guid::parse(upper(text)) == parsed);
    return 0;
}
