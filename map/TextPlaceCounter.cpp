#include "map/TextPlaceCounter.h"

#include <algorithm>
#include <cstring>

namespace mapanalyzer {

TextPlaceCounter::TextPlaceCounter(QByteArrayView bytes, const std::string &encoding)
    : text_(bytes, encoding), utf8_(text_.width() == 1 && (encoding == "UTF-8" || encoding.empty())),
      counted_(text_.byteOrderMarkSize())
{
}

TextPlace TextPlaceCounter::at(qsizetype offset)
{
    const qsizetype width = text_.width();
    const qsizetype end = std::min(offset, text_.size() - width + 1);
    if (utf8_ && counted_ < end) {
        // The common case, kept fast: a map is counted through once per run. Line ends are
        // found by memchr; characters are counted on the last line only.
        const char *data = text_.bytes().data();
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
    for (; counted_ < end; counted_ += width) {
        const char16_t unit = text_.at(counted_);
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
