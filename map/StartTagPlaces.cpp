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
    : bytes_(bytes), width_(encoding.starts_with("UTF-16") ? 2 : 1), bigEndian_(encoding == "UTF-16BE"),
      counter_(bytes, encoding)
{
}

char16_t StartTagPlaces::unitAt(qsizetype offset) const
{
    if (offset < 0 || offset + width_ > bytes_.size())
        return 0;
    const auto byte = [&](qsizetype i) { return static_cast<char16_t>(static_cast<unsigned char>(bytes_[i])); };
    if (width_ == 1)
        return byte(offset);
    return bigEndian_ ? static_cast<char16_t>(byte(offset) << 8 | byte(offset + 1))
                      : static_cast<char16_t>(byte(offset + 1) << 8 | byte(offset));
}

bool StartTagPlaces::opensViewOrPrimitive(qsizetype at) const
{
    for (const std::string_view name : {std::string_view("Object"), std::string_view("Container")}) {
        qsizetype i = at + width_;
        bool matches = true;
        for (const char c : name) {
            if (unitAt(i) != static_cast<char16_t>(c)) {
                matches = false;
                break;
            }
            i += width_;
        }
        if (matches && endsName(unitAt(i)))
            return true;
    }
    return false;
}

void StartTagPlaces::scan(qsizetype end)
{
    const qsizetype limit = end >= bytes_.size() ? bytes_.size() : end - kLongestTag * width_;
    if (width_ == 1) {
        const char *data = bytes_.data();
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
        for (; scanned_ < limit; scanned_ += width_)
            if (unitAt(scanned_) == u'<' && opensViewOrPrimitive(scanned_))
                found_.emplace_back(scanned_, counter_.at(scanned_));
    }
    // Counted up to here, so that the bytes before are not needed again.
    scanned_ = std::max(scanned_, limit);
    counter_.at(scanned_);
}

TextPlace StartTagPlaces::take(qsizetype offset)
{
    while (!found_.empty() && found_.front().first < offset)
        found_.pop_front();
    if (found_.empty() || found_.front().first != offset)
        return {};
    const TextPlace place = found_.front().second;
    found_.pop_front();
    return place;
}

} // namespace mapanalyzer
