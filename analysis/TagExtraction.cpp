/*
 * Cuts tag texts out of a primitive's structured tag text, with the fields to read chosen by
 * subtype. Cut moves the input view forward past each mark it finds, so every read continues where
 * the last one ended and fields must be asked for in the order they occur. List fields pass
 * through splitList, which resolves the quoting, and then namePart, which keeps what stands before
 * "=".
 */
#include "analysis/TagExtraction.h"

namespace mapanalyzer {
namespace {

// Bytes of multi-byte UTF-8 characters fall outside this range whether char is signed or not, so
// they never split an item.
bool isBlank(char c) { return c >= 1 && c <= 32; }

std::string replaceQuoteMarks(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '|') {
            out += '"';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Cuts up to `field` and drops it; then the value runs up to the next "|".
std::string fieldValue(std::string_view &input, std::string_view field)
{
    // When the field is absent this empties the input, so the value is empty and so is every later
    // one read from the same input.
    Cut(input, field);
    return std::string(Cut(input, "|"));
}

void appendPrefixedNames(std::vector<std::string> &tags, std::string_view &input, std::string_view field)
{
    // The list ends at "|,|" because a lone "|" also occurs in the "\|" quote marks; between two
    // quoted items the text reads "\|,\|", which does not end it.
    Cut(input, field);
    for (const std::string &item : splitList(Cut(input, "|,|")))
        if (item.starts_with("DA.") || item.starts_with("VAR."))
            tags.emplace_back(namePart(item));
}

} // namespace

std::string_view Cut(std::string_view &input, std::string_view mark)
{
    const std::size_t hit = input.find(mark);
    if (hit == std::string_view::npos) {
        const std::string_view all = input;
        input = {};
        return all;
    }
    const std::string_view before = input.substr(0, hit);
    input.remove_prefix(hit + mark.size());
    return before;
}

std::string_view namePart(std::string_view item)
{
    std::string_view rest = item;
    return Cut(rest, "=");
}

std::vector<std::string> splitList(std::string_view raw)
{
    const std::string text = replaceQuoteMarks(raw);
    std::vector<std::string> items;
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto skipBlanks = [&] {
        while (i < n && isBlank(text[i]))
            ++i;
    };
    skipBlanks();
    while (i < n) {
        std::string item;
        if (text[i] == '"') {
            ++i;
            while (i < n) {
                if (text[i] == '"') {
                    // A doubled quote inside a quoted item stands for one quote character; an item
                    // without a closing quote runs to the end of the text.
                    if (i + 1 < n && text[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i; // past the closing quote
                    break;
                }
                item += text[i++];
            }
        } else {
            while (i < n && text[i] != ',' && !isBlank(text[i]))
                item += text[i++];
        }
        items.push_back(std::move(item));
        skipBlanks();
        // The comma is optional, so "a b" gives two items just as "a,b" does. A comma as the very
        // last character adds an empty item: "a," gives "a" and "".
        if (i < n && text[i] == ',') {
            if (i == n - 1)
                items.emplace_back();
            ++i;
            skipBlanks();
        }
    }
    return items;
}

std::vector<std::string> extractSubtypeTags(std::string_view subtype, std::string_view tagText)
{
    std::string_view input = tagText;
    std::vector<std::string> tags;
    if (subtype == "A967DC83-AB0A-4356-ADC7-57B62EE8E696") {
        for (std::string_view field : {"Tag1|:|", "Tag2|:|", "TagPGU|:|"})
            tags.push_back(fieldValue(input, field));
    } else if (subtype == "02DE0A10-E711-45A1-9581-A25E2529CD71") {
        appendPrefixedNames(tags, input, "Extion|:|");
    } else if (subtype == "72D1527F-9A29-4370-AC3D-E9C8D8089D2E") {
        // Reads up to three fields of the same name. Empty values are dropped here, while the
        // three-field subtype above keeps them and so always gives three entries.
        for (int pass = 0; pass < 3; ++pass)
            if (std::string value = fieldValue(input, "Tag|:|"); !value.empty())
                tags.push_back(std::move(value));
    } else if (subtype == "FDA9003E-B1D4-41B4-A394-58BB8B8E34F3") {
        Cut(input, "Tags|:|");
        for (const std::string &item : splitList(Cut(input, "|,|")))
            tags.emplace_back(namePart(item));
    } else if (subtype == "42C10921-C713-4C58-B95F-D9A6CB608ACB") {
        appendPrefixedNames(tags, input, "Tags|:|");
    } else {
        tags.push_back(fieldValue(input, "Tag|:|"));
    }
    return tags;
}

} // namespace mapanalyzer
