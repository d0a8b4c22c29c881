/*
 * Looks through a map's bytes for the start tags of two element names and queues each one's offset
 * and text place until the reader asks for it. scan runs ahead and appends to found_ in ascending
 * order; take empties it from the front. An offset has to be scanned before take is asked for it,
 * or its place comes back as {0, 0}.
 */
#include "map/StartTagPlaces.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace mapanalyzer {
namespace {

// "<" + the longest name + the character after it.
constexpr qsizetype kLongestTag = 11;

bool endsName(char16_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>'; }

} // namespace

StartTagPlaces::StartTagPlaces(QByteArrayView bytes, const std::string &encoding)
    : text_(bytes, encoding), counter_(bytes, encoding)
{
}

bool StartTagPlaces::opensViewOrPrimitive(qsizetype at) const
{
    for (const std::string_view name : {std::string_view("Object"), std::string_view("Container")}) {
        const qsizetype width = text_.width();
        qsizetype i = at + width;
        bool matches = true;
        for (const char c : name) {
            if (text_.at(i) != static_cast<char16_t>(c)) {
                matches = false;
                break;
            }
            i += width;
        }
        // The character after the name decides: "<Object>" counts, "<Objects>" does not.
        if (matches && endsName(text_.at(i)))
            return true;
    }
    return false;
}

void StartTagPlaces::scan(qsizetype end)
{
    const qsizetype width = text_.width();
    // With one-byte units and `end` at 100 inside the text the limit is 89: a tag starting at 88
    // has its 11 units, up to 98, before `end`.
    const qsizetype limit = end >= text_.size() ? text_.size() : end - kLongestTag * width;
    if (width == 1) {
        const char *data = text_.bytes().data();
        while (scanned_ < limit) {
            const void *open = std::memchr(data + scanned_, '<', static_cast<std::size_t>(limit - scanned_));
            if (!open)
                break;
            const qsizetype at = static_cast<const char *>(open) - data;
            if (opensViewOrPrimitive(at))
                found_.emplace_back(at, counter_.at(at));
            scanned_ = at + 1;
        }
    } else {
        for (; scanned_ < limit; scanned_ += width)
            if (text_.at(scanned_) == u'<' && opensViewOrPrimitive(scanned_))
                found_.emplace_back(scanned_, counter_.at(scanned_));
    }
    // Counted up to here, so that the bytes before are not needed again.
    scanned_ = std::max(scanned_, limit);
    counter_.at(scanned_);
}

TextPlace StartTagPlaces::take(qsizetype offset)
{
    // Tags before the asked offset were passed over and are dropped; a later one stays queued for
    // its own call.
    while (!found_.empty() && found_.front().first < offset)
        found_.pop_front();
    if (found_.empty() || found_.front().first != offset)
        return {};
    const TextPlace place = found_.front().second;
    found_.pop_front();
    return place;
}

} // namespace mapanalyzer
