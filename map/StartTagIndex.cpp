#include "map/StartTagIndex.h"

#include <algorithm>
#include <cstring>

namespace mapanalyzer {
namespace {

bool isNameChar(unsigned char c)
{
    return c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'
        || c == ':' || c == '-' || c == '.';
}

// True when the '<' at `lt` opens an element named `name`. The first letter is tested alone
// first: nearly every tag in a map belongs to some other element.
bool opens(const char *lt, const char *end, std::string_view name)
{
    const std::size_t room = static_cast<std::size_t>(end - lt - 1);
    if (room < name.size() || lt[1] != name[0] || std::memcmp(lt + 1, name.data(), name.size()) != 0)
        return false;
    return room == name.size() || !isNameChar(static_cast<unsigned char>(lt[1 + name.size()]));
}

std::uint32_t characters(const char *begin, const char *end)
{
    std::uint32_t n = 0;
    for (const char *p = begin; p != end; ++p)
        n += (static_cast<unsigned char>(*p) & 0xC0) != 0x80;
    return n;
}

} // namespace

void StartTagIndex::build(std::string_view text)
{
    clear();
    const char *const base = text.data();
    const char *const end = base + text.size();
    // One pass: the line is advanced to each tag found, and the column counted from the
    // previous tag on the same line, so a map written on one line costs no more.
    std::uint32_t line = 1;
    const char *lineStart = base;
    const char *counted = base; // scanned up to here; the current line's characters so far are in `column`
    std::uint32_t column = 1;
    const char *p = base;
    while (p < end) {
        const char *lt = static_cast<const char *>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
        if (!lt)
            break;
        const std::size_t at = static_cast<std::size_t>(lt - base);
        p = lt + 1;
        if (!opens(lt, end, "Object") && !opens(lt, end, "Container"))
            continue;
        for (const char *nl = counted;
             (nl = static_cast<const char *>(std::memchr(nl, '\n', static_cast<std::size_t>(lt - nl)))) != nullptr;) {
            ++line;
            lineStart = ++nl;
        }
        if (counted < lineStart) {
            counted = lineStart;
            column = 1;
        }
        column += characters(counted, lt);
        counted = lt;
        tags_.push_back({at, {line, column}});
    }
}

StartTagIndex::Place StartTagIndex::find(std::size_t offset) const
{
    std::size_t i = next_;
    if (i >= tags_.size() || tags_[i].offset != offset) {
        const auto it = std::lower_bound(tags_.begin(), tags_.end(), offset,
                                         [](const Tag &tag, std::size_t o) { return tag.offset < o; });
        if (it == tags_.end() || it->offset != offset)
            return {};
        i = static_cast<std::size_t>(it - tags_.begin());
    }
    next_ = i + 1;
    return tags_[i].place;
}

} // namespace mapanalyzer
