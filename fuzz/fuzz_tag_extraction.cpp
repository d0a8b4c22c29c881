// Structured tag texts of the subtyped kind: the first byte picks the subtype's rule, the rest
// is the tag text. Besides running clean, the entries must have the shape each rule promises.
#include "FuzzCheck.h"
#include "analysis/TagExtraction.h"

#include <array>
#include <cstdint>
#include <string_view>

using namespace mapanalyzer;

namespace {

constexpr std::array<std::string_view, 6> kSubtypes = {
    "A967DC83-AB0A-4356-ADC7-57B62EE8E696", // three fixed fields
    "02DE0A10-E711-45A1-9581-A25E2529CD71", // Extion list, DA./VAR. items
    "72D1527F-9A29-4370-AC3D-E9C8D8089D2E", // up to three Tag fields
    "FDA9003E-B1D4-41B4-A394-58BB8B8E34F3", // Tags list, every item
    "42C10921-C713-4C58-B95F-D9A6CB608ACB", // Tags list, DA./VAR. items
    "00000000-0000-0000-0000-000000000000", // any other subtype: one Tag field
};

bool hasSignalPrefix(std::string_view tag) { return tag.starts_with("DA.") || tag.starts_with("VAR."); }

void checkShape(std::size_t rule, const std::vector<std::string> &tags, std::string_view text)
{
    for (const std::string &tag : tags)
        FUZZ_CHECK(tag.size() <= text.size());
    switch (rule) {
    case 0:
        FUZZ_CHECK(tags.size() == 3);
        break;
    case 1:
    case 4:
        for (const std::string &tag : tags)
            FUZZ_CHECK(hasSignalPrefix(tag) && tag.find('=') == std::string::npos);
        break;
    case 2:
        FUZZ_CHECK(tags.size() <= 3);
        for (const std::string &tag : tags)
            FUZZ_CHECK(!tag.empty() && tag.find('|') == std::string::npos);
        break;
    case 3:
        for (const std::string &tag : tags)
            FUZZ_CHECK(tag.find('=') == std::string::npos);
        break;
    default:
        FUZZ_CHECK(tags.size() == 1 && tags[0].find('|') == std::string::npos);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t rule = data[0] % kSubtypes.size();
    const std::string_view text(reinterpret_cast<const char *>(data + 1), size - 1);
    checkShape(rule, extractSubtypeTags(kSubtypes[rule], text), text);

    std::size_t total = 0;
    for (const std::string &item : splitList(text))
        total += item.size();
    FUZZ_CHECK(total <= text.size());
    return 0;
}
