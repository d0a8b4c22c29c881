#include "map/TextPlaceCounter.h"

#include <algorithm>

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
    if (utf8_) {
        // The common case, kept tight: a map is counted through once per run.
        const char *data = bytes_.data();
        for (; counted_ < end; ++counted_) {
            const auto c = static_cast<unsigned char>(data[counted_]);
            if (c == '\n') {
                ++place_.line;
                place_.column = 1;
            } else if ((c & 0xC0) != 0x80) {
                ++place_.column;
            }
        }
        return place_;
    }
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
