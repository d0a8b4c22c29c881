#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>
#include <string>

namespace mapanalyzer {

// A text encoding by the name a map's XML declaration gives it: Qt's codec where Qt has one.
// A Qt built without ICU (the Windows build) knows only the Unicode forms; there the other
// code pages (windows-1251, KOI8-R, ISO 8859, ...) come from the Windows API.
class CodePage {
public:
    // Nothing when the name is not known.
    static std::optional<CodePage> named(const std::string &name);

    // `failed`, when given, tells whether a byte had no character in the code page.
    QString decode(QByteArrayView bytes, bool *failed = nullptr) const;
    // `failed`, when given, tells whether a character could not be written in the code page.
    QByteArray encode(QStringView text, bool *failed = nullptr) const;
    // The character one byte stands for in a single-byte code page; nothing when the byte has
    // none or the code page is not a single-byte one.
    std::optional<char16_t> characterOf(unsigned char byte) const;
    // The character of each byte (-1 for a byte without one) of a code page that gives every
    // character one byte and keeps ASCII's tab, line ends and printable characters where they
    // are, as XML's markup needs; nothing for any other code page (a multi-byte or stateful
    // one, UTF-32, EBCDIC).
    std::optional<std::array<int, 256>> singleByteTable() const;

    const std::string &name() const { return name_; }

private:
    CodePage(std::string name, unsigned windowsCodePage) : name_(std::move(name)), windowsCodePage_(windowsCodePage) {}

    std::string name_;
    unsigned windowsCodePage_; // 0: Qt's codec
};

} // namespace mapanalyzer
