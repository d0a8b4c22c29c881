#include "map/TextPlaceCounter.h"

#include <algorithm>
#include <cstring>

namespace mapanalyzer {

TextPlaceCounter::TextPlaceCounter(QByteArrayView bytes, const std::string &encoding)
    : bytes_(bytes), width_(encoding.starts_with("UTF-16") ? 2 : 1), bigEndian_(encoding == "UTF-16BE"),
      utf8_(width_ == 1 && (encoding == "UTF-8" || encoding.empty()))
{
    if (width_ == 2)
        counted_ = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") ? 2 : 0;
    else
        counted_ = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
}

char16_t TextPlaceCounter::unitAt(qsizetype offset) const
{
    const auto byte = [&](qsizetype i) { return static_cast<char16_t>(static_cast<unsigned char>(bytes_[i])); };
    if (width_ == 1)
        return byte(offset);
    return bigEndian_ ? static_cast<char16_t>(byte(offset) << 8 | byte(offset + 1))
                      : static_cast<char16_t>(byte(offset + 1) << 8 | byte(offset));
}

TextPlace TextPlaceCounter::at(qsizetype offset)
{
    const qsizetype end = std::min(offset, bytes_.size() - width_ + 1);
    if (utf8_ && counted_ < end) {
        // The common case, kept fast: a map is counted through once per run. Line ends are
        // found by memchr; characters are counted on the last line only.
        const char *data = bytes_.data();
        qsizetype from = counted_;
        while (const void *found = std::memchr(data + from, '\n', static_cast<std::size_t>(end - from))) {
            ++place_.line;
            place_.column = 1;
            from = static_cast<const char *>(found) - data + 1;
        }
        for (qsizetype i = from; i < end; ++i)
            place_.column += (static_cast<unsigned char>(data[i]) & 0xC0) != 0x80;
        counted_ = end;
        return place_;
    }
    if (utf8_)
        return place_;
    for (; counted_ < end; counted_ += width_) {
        const char16_t unit = unitAt(counted_);
        if (unit == u'\n') {
            ++place_.line;
            place_.column = 1;
        } else if (!(unit >= 0xDC00 && unit <= 0xDFFF)) {
            ++place_.column;
        }
    }
    return place_;
}

} // namespace mapanalyzer
