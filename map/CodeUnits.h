#pragma once
#include <QByteArrayView>
#include <string>

namespace mapanalyzer {

// A map's bytes as code units: one byte each in UTF-8 and the single-byte code pages, where all
// markup is ASCII, two in UTF-16. `encoding` is the one the bytes are read in.
class CodeUnits {
public:
    CodeUnits(QByteArrayView bytes, const std::string &encoding)
        : bytes_(bytes), width_(encoding.starts_with("UTF-16") ? 2 : 1), bigEndian_(encoding == "UTF-16BE")
    {
    }

    QByteArrayView bytes() const { return bytes_; }
    qsizetype width() const { return width_; }
    qsizetype size() const { return bytes_.size(); }
    // The unit at a byte offset; 0 outside the text.
    char16_t at(qsizetype offset) const
    {
        if (offset < 0 || offset + width_ > bytes_.size())
            return 0;
        const auto byte = [&](qsizetype i) { return static_cast<char16_t>(static_cast<unsigned char>(bytes_[i])); };
        if (width_ == 1)
            return byte(offset);
        return bigEndian_ ? static_cast<char16_t>(byte(offset) << 8 | byte(offset + 1))
                          : static_cast<char16_t>(byte(offset + 1) << 8 | byte(offset));
    }
    // The size of the byte order mark the bytes open with, in this encoding.
    qsizetype byteOrderMarkSize() const
    {
        if (width_ == 2)
            return bytes_.startsWith("\xFF\xFE") || bytes_.startsWith("\xFE\xFF") ? 2 : 0;
        return bytes_.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    }

private:
    QByteArrayView bytes_;
    qsizetype width_;
    bool bigEndian_;
};

} // namespace mapanalyzer
