#include "map/CodePage.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>

#ifdef Q_OS_WIN
#include <climits>
#include <windows.h>
#endif

namespace mapanalyzer {
namespace {

#ifdef Q_OS_WIN

// The code pages a map may declare, by their IANA names and usual aliases.
unsigned windowsCodePageNamed(const std::string &name)
{
    // The table is in lower case and compared exactly, so "KOI8-R" is lowered to "koi8-r" and
    // gives 20866.
    const QByteArray lower = QByteArray::fromStdString(name).toLower();
    static const struct {
        const char *name;
        unsigned codePage;
    } kNames[] = {
        {"windows-1250", 1250}, {"windows-1251", 1251}, {"windows-1252", 1252}, {"windows-1253", 1253},
        {"windows-1254", 1254}, {"windows-1255", 1255}, {"windows-1256", 1256}, {"windows-1257", 1257},
        {"windows-1258", 1258}, {"cp1250", 1250},        {"cp1251", 1251},       {"cp1252", 1252},
        {"x-cp1251", 1251},     {"koi8-r", 20866},       {"koi8-u", 21866},      {"ibm866", 866},
        {"cp866", 866},         {"us-ascii", 20127},     {"ascii", 20127},       {"iso-8859-1", 28591},
        {"iso-8859-2", 28592},  {"iso-8859-3", 28593},   {"iso-8859-4", 28594},  {"iso-8859-5", 28595},
        {"iso-8859-6", 28596},  {"iso-8859-7", 28597},   {"iso-8859-8", 28598},  {"iso-8859-9", 28599},
        {"iso-8859-13", 28603}, {"iso-8859-15", 28605},  {"latin1", 28591},
    };
    for (const auto &entry : kNames)
        if (lower == entry.name)
            return entry.codePage;
    // 0 means not found, which named() tests for; no entry may use it as its number.
    return 0;
}

QString windowsDecode(unsigned codePage, QByteArrayView bytes, bool *failed)
{
    if (failed)
        *failed = false;
    // The API returns 0 for a zero size, which the test below would take for invalid bytes.
    if (bytes.isEmpty())
        return {};
    const int size = static_cast<int>(std::min<qsizetype>(bytes.size(), INT_MAX));
    // A null buffer makes this call only measure. A result of 0 means that the strict flag refused
    // some byte; the text is then measured again without it, so the caller gets text as well as
    // the failure. The final call must use the same flags as the measuring one, or `length` might
    // not fit.
    int length = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    const bool invalid = length == 0;
    const DWORD flags = invalid ? 0 : MB_ERR_INVALID_CHARS;
    if (invalid)
        length = ::MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
    QString text(length, Qt::Uninitialized);
    ::MultiByteToWideChar(codePage, flags, bytes.data(), size, reinterpret_cast<wchar_t *>(text.data()), length);
    if (failed)
        *failed = invalid;
    return text;
}

QByteArray windowsEncode(unsigned codePage, QStringView text, bool *failed)
{
    if (failed)
        *failed = false;
    if (text.isEmpty())
        return {};
    const auto *wide = reinterpret_cast<const wchar_t *>(text.utf16());
    const int size = static_cast<int>(std::min<qsizetype>(text.size(), INT_MAX));
    // No best-fit letters: a character the code page lacks is a failure, not a look-alike.
    const int length = ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide, size, nullptr, 0, nullptr, nullptr);
    QByteArray bytes(length, Qt::Uninitialized);
    // Set when a character was replaced by the code page's default one, as a Cyrillic letter is in
    // windows-1252. The API takes no such pointer for UTF-7 and UTF-8 (65000 and 65001); the
    // table's numbers all lie below 50000.
    BOOL usedDefault = FALSE;
    ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide, size, bytes.data(), length, nullptr,
                          codePage >= 50000 ? nullptr : &usedDefault);
    if (failed)
        *failed = usedDefault != FALSE;
    return bytes;
}

#else

unsigned windowsCodePageNamed(const std::string &) { return 0; }

#endif

} // namespace

std::optional<CodePage> CodePage::named(const std::string &name)
{
    // Qt is asked first, so the Windows table serves just the names that Qt does not know.
    if (QStringDecoder(name.c_str()).isValid())
        return CodePage(name, 0);
    if (const unsigned codePage = windowsCodePageNamed(name))
        return CodePage(name, codePage);
    return std::nullopt;
}

namespace {

// One pass of Qt's decoder or encoder of that name, noting whether it met something it could
// not convert.
template <class Result, class Converter, class Input>
Result qtConvert(const std::string &name, Input input, bool *failed)
{
    Converter converter(name.c_str(), Converter::Flag::Stateless);
    // The converter's call is lazy: the work happens on conversion to Result. Naming that type
    // here, not `auto`, makes hasError() below speak of a finished conversion.
    Result output = converter(input);
    if (failed)
        *failed = converter.hasError();
    return output;
}

} // namespace

QString CodePage::decode(QByteArrayView bytes, bool *failed) const
{
#ifdef Q_OS_WIN
    if (windowsCodePage_)
        return windowsDecode(windowsCodePage_, bytes, failed);
#endif
    return qtConvert<QString, QStringDecoder>(name_, bytes, failed);
}

QByteArray CodePage::encode(QStringView text, bool *failed) const
{
#ifdef Q_OS_WIN
    if (windowsCodePage_)
        return windowsEncode(windowsCodePage_, text, failed);
#endif
    return qtConvert<QByteArray, QStringEncoder>(name_, text, failed);
}

std::optional<std::array<int, 256>> CodePage::singleByteTable() const
{
    std::array<int, 256> table{};
    for (int b = 0; b < 256; ++b) {
        const std::optional<char16_t> character = characterOf(static_cast<unsigned char>(b));
        table[static_cast<std::size_t>(b)] = character ? *character : -1;
        // Markup's bytes, and the shift and escape bytes a stateful code page switches with
        // (IBM's PC code pages swap a few other control bytes, and stay readable).
        const bool kept = b == '\t' || b == '\n' || b == '\r' || (b >= 0x20 && b < 0x7F) || b == 0x0E || b == 0x0F
            || b == 0x1B;
        if (kept && table[static_cast<std::size_t>(b)] != b)
            return std::nullopt;
    }
    // Every byte above ASCII followed by each such byte (and by a letter), read as one run, must
    // give one character a byte, the one it gives alone: a lead byte of a multi-byte code page
    // takes the next byte with it instead, whichever bytes it leads.
    QByteArray pairs;
    pairs.reserve(2 * 128 * 129);
    for (int trail = 0x80; trail <= 0x100; ++trail)
        for (int lead = 0x80; lead < 0x100; ++lead) {
            pairs += static_cast<char>(lead);
            pairs += static_cast<char>(trail == 0x100 ? 'A' : trail);
        }
    const QString run = decode(pairs);
    if (run.size() != pairs.size())
        return std::nullopt;
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        const int alone = table[static_cast<unsigned char>(pairs[i])];
        if (alone >= 0 && run[i].unicode() != alone)
            return std::nullopt;
    }
    return table;
}

std::optional<char16_t> CodePage::characterOf(unsigned char byte) const
{
    const char c = static_cast<char>(byte);
    bool failed = false;
    const QString text = decode(QByteArrayView(&c, 1), &failed);
    // One byte must give exactly one UTF-16 unit: 0xE0 in windows-1251 gives U+0430, while 0xE0 in
    // UTF-8 only begins a sequence and gives nothing. The replacement character also counts as no
    // character.
    if (failed || text.size() != 1 || text[0] == QChar::ReplacementCharacter)
        return std::nullopt;
    return text[0].unicode();
}

} // namespace mapanalyzer
