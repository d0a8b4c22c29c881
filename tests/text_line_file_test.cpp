/*
 * Checks that text files are split into lines, decoded and written back with their characters
 * kept, across UTF-8, UTF-16 and declared code pages. The table cases work in memory with decode()
 * and encode(); the fixture at the end uses read() and write() on a temporary folder. Written
 * lines end in CR LF whatever the input used, so the expected output often differs from the input.
 * Failures must arrive as MapError, and a failed write must leave the file on disk as it was.
 */
#include "map/CodePage.h"
#include "map/MapError.h"
#include "map/TextLineFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace mapanalyzer {
namespace {

using Encoding = TextLineFile::Encoding;
using namespace std::string_literals;

// The size is passed along because the texts hold NUL bytes, UTF-16 ones above all; from a bare
// pointer the array would end at the first.
QByteArray bytesOf(const std::string &s)
{
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

std::string stringOf(const QByteArray &b)
{
    return b.toStdString();
}

// Compares UTF-16 code units, so lone surrogates are seen as they are; a detour through UTF-8
// would replace them.
std::vector<std::u16string> unitsOf(const std::vector<QString> &lines)
{
    std::vector<std::u16string> out;
    for (const QString &line : lines)
        out.push_back(line.toStdU16String());
    return out;
}

struct DecodeCase {
    const char *name;
    // A std::string and not a char pointer, so that NUL bytes count as content.
    std::string bytes;
    Encoding encoding;
    // A mark that was read is written again, even for a file without lines.
    bool byteOrderMark;
    std::vector<std::u16string> lines;
    std::string rewritten; // what writing the decoded file back gives
};

void PrintTo(const DecodeCase &c, std::ostream *os)
{
    *os << c.name;
}

const std::string kUtf8Mark = "\xEF\xBB\xBF";
// The encoding comes from the declaration, as the map's XML reading takes it.
const std::string kDeclared1251 = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>";
// The declaration is itself the first decoded line, so the expected lines need it as UTF-16 too.
const std::u16string kDeclared1251Line = u"<?xml version=\"1.0\" encoding=\"windows-1251\"?>";
const std::string kDeclaredKoi8 = "<?xml version=\"1.0\" encoding=\"KOI8-R\"?>";
const std::u16string kDeclaredKoi8Line = u"<?xml version=\"1.0\" encoding=\"KOI8-R\"?>";

// CR LF is taken as one line end before CR or LF alone: "a\r\r\nb" is CR, then CR LF, with one
// blank line between. A line end at the end of the file opens no new line, and a last line without
// one gains it on writing. Literals with NUL bytes need the s suffix, or they stop at the first
// NUL. "\xFF\xFE" "a" is split because the hex escape would take the a as a digit.
const DecodeCase kDecodeCases[] = {
    {"empty file", "", Encoding::Utf8, false, {}, ""},
    {"mixed line ends", "a\r\nb\nc\rd", Encoding::Utf8, false, {u"a", u"b", u"c", u"d"},
     "a\r\nb\r\nc\r\nd\r\n"},
    {"final line end adds no line", "a\n", Encoding::Utf8, false, {u"a"}, "a\r\n"},
    {"blank lines kept", "\n\r\n\r", Encoding::Utf8, false, {u"", u"", u""}, "\r\n\r\n\r\n"},
    {"CR then CR LF", "a\r\r\nb", Encoding::Utf8, false, {u"a", u"", u"b"}, "a\r\n\r\nb\r\n"},
    {"LF then CR is two line ends", "a\n\rb", Encoding::Utf8, false, {u"a", u"", u"b"},
     "a\r\n\r\nb\r\n"},
    {"UTF-8 without mark", "Карта\n", Encoding::Utf8, false, {u"Карта"}, "Карта\r\n"},
    {"UTF-8 with mark", kUtf8Mark + "Карта\r\nx", Encoding::Utf8, true, {u"Карта", u"x"},
     kUtf8Mark + "Карта\r\nx\r\n"},
    {"UTF-8 mark only", kUtf8Mark, Encoding::Utf8, true, {}, kUtf8Mark},
    {"Windows-1251", kDeclared1251 + "\n\xCA\xE0\xF0\xF2\xE0\n", Encoding::Windows1251, false,
     {kDeclared1251Line, u"Карта"}, kDeclared1251 + "\r\n\xCA\xE0\xF0\xF2\xE0\r\n"},
    {"Windows-1251 outside the letters", kDeclared1251 + "\n\xA8\xB8\xB9\x88\x98", Encoding::Windows1251, false,
     {kDeclared1251Line, u"Ёё№€" u"\x0098"}, kDeclared1251 + "\r\n\xA8\xB8\xB9\x88\x98\r\n"},
    {"undeclared bytes that are not UTF-8 keep their values", "abc\xD0", Encoding::Utf8, false, {u"abc\xDCD0"},
     "abc\xD0\r\n"},
    {"another code page by its declaration", kDeclaredKoi8 + "\n\xEB\xC1\xD2\xD4\xC1", Encoding::Other, false,
     {kDeclaredKoi8Line, u"Карта"}, kDeclaredKoi8 + "\r\n\xEB\xC1\xD2\xD4\xC1\r\n"},
    {"UTF-16 without a mark by its declaration", "<\0?\0\n\0a\0"s, Encoding::Utf16LE, false, {u"<?", u"a"},
     "<\0?\0\r\0\n\0a\0\r\0\n\0"s},
    {"UTF-16LE", "\xFF\xFE" "a\0\r\0\n\0\x1A\x04"s, Encoding::Utf16LE, true, {u"a", u"К"},
     "\xFF\xFE" "a\0\r\0\n\0\x1A\x04\r\0\n\0"s},
    {"UTF-16BE", "\xFE\xFF\0a\0\n\x04\x1A"s, Encoding::Utf16BE, true, {u"a", u"К"},
     "\xFE\xFF\0a\0\r\0\n\x04\x1A\0\r\0\n"s},
    {"UTF-16 unpaired surrogates", "\xFF\xFE\x00\xD8\x41\x00\x00\xDC"s, Encoding::Utf16LE, true,
     {u"\xD800" u"A" u"\xDC00"}, "\xFF\xFE\x00\xD8\x41\x00\x00\xDC\r\0\n\0"s},
    // Each byte that is not valid UTF-8 keeps its value as U+DC00 + byte.
    {"invalid UTF-8 after the mark",
     kUtf8Mark + "a\xFF\xC3(\xED\xA0\x80\xC0\xAF\xE2\x82\xF0\x9F\x98\x80\x80", Encoding::Utf8, true,
     {u"a\xDCFF\xDCC3(\xDCED\xDCA0\xDC80\xDCC0\xDCAF\xDCE2\xDC82\xD83D\xDE00\xDC80"},
     kUtf8Mark + "a\xFF\xC3(\xED\xA0\x80\xC0\xAF\xE2\x82\xF0\x9F\x98\x80\x80\r\n"},
    {"NUL in UTF-8", "a\0b\r\n\0"s, Encoding::Utf8, false, {u"a\0b"s, u"\0"s}, "a\0b\r\n\0\r\n"s},
    {"NUL in Windows-1251", kDeclared1251 + "\n\0\xFF\n"s, Encoding::Windows1251, false, {kDeclared1251Line, u"\0я"s},
     kDeclared1251 + "\r\n\0\xFF\r\n"s},
};

class TextLineFileDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(TextLineFileDecode, DecodesAndWritesBack)
{
    const DecodeCase &c = GetParam();
    const TextLineFile file = TextLineFile::decode(bytesOf(c.bytes));
    EXPECT_EQ(file.encoding, c.encoding);
    EXPECT_EQ(file.byteOrderMark, c.byteOrderMark);
    EXPECT_EQ(unitsOf(file.lines), c.lines);
    // A byte that was kept as a low surrogate must come back as that byte: 0xD0 is read as U+DCD0
    // and written as 0xD0. In the long invalid row F0 9F 98 80 is a valid character and becomes a
    // surrogate pair, while the 80 after it stands alone and becomes U+DC80.
    EXPECT_EQ(stringOf(file.encode()), c.rewritten);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextLineFileDecode, ::testing::ValuesIn(kDecodeCases),
                         [](const auto &info) {
                             // gtest takes only letters, digits and underscores here: "UTF-16LE"
                             // becomes "UTF_16LE". Case names must still differ after the
                             // replacement.
                             std::string name = info.param.name;
                             for (char &ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// CR and LF would split the text, so 254 values remain and fit on one line.
QByteArray everyByteButLineEnds()
{
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        if (b != '\n' && b != '\r')
            bytes.append(static_cast<char>(b));
    return bytes;
}

TEST(TextLineFile, EveryWindows1251ByteIsDistinctAndRoundTrips)
{
    const QByteArray bytes = everyByteButLineEnds();
    const QByteArray declared = bytesOf(kDeclared1251 + "\n");
    // The declaration takes the first line and selects the encoding; the bytes under test make up
    // the second.
    const TextLineFile file = TextLineFile::decode(declared + bytes);
    ASSERT_EQ(file.encoding, Encoding::Windows1251);
    ASSERT_EQ(file.lines.size(), 2u);
    const QString &line = file.lines.back();
    // A set drops repeats, so 254 entries mean that no two bytes decode to the same unit, which an
    // exact way back depends on.
    EXPECT_EQ(std::set<char16_t>(line.utf16(), line.utf16() + line.size()).size(),
              static_cast<std::size_t>(bytes.size()));
    EXPECT_EQ(stringOf(file.encode()), kDeclared1251 + "\r\n" + stringOf(bytes + "\r\n"));
}

TEST(TextLineFile, Windows1251TableMatchesTheCodePage)
{
    // Qt's codec on Linux, the Windows API's code page on Windows.
    const std::optional<CodePage> reference = CodePage::named("windows-1251");
    // Fatal, because the loop below dereferences the optional.
    ASSERT_TRUE(reference);
    const QByteArray bytes = everyByteButLineEnds();
    // Copied, not bound by reference: the decoded file is a temporary that ends with this
    // statement.
    const QString ours = TextLineFile::decode(bytesOf(kDeclared1251 + "\n") + bytes).lines.back();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == 0x98)
            continue; // undefined in the code page; kept as U+0098
        // The index serves both sides because each byte gives one UTF-16 unit.
        EXPECT_EQ(ours[i], reference->decode(bytes.mid(i, 1)).front()) << "byte " << int(b);
    }
}

TEST(TextLineFile, RejectsUtf16WithAnOddNumberOfBytes)
{
    // Three and five bytes: the two-byte mark followed by one byte, and by a full unit and a half.
    for (const std::string &bytes : {"\xFF\xFE" "a"s, "\xFE\xFF\0a\0"s}) {
        try {
            TextLineFile::decode(bytesOf(bytes));
            // Reached only when nothing was thrown; it records the failure and lets the loop go on
            // to the next input.
            ADD_FAILURE() << "accepted " << bytes.size() << " bytes";
        } catch (const MapError &e) {
            EXPECT_NE(std::string(e.what()).find("odd number of bytes"), std::string::npos) << e.what();
        }
    }
}

TEST(TextLineFile, RefusesCharactersTheEncodingCannotHold)
{
    struct Case {
        Encoding encoding;
        std::u16string line;
        // Filled in only for Encoding::Other, where the encoding alone does not name the code
        // page.
        std::string codec = "";
    };
    // Bytes kept as U+DC00 + byte are 0x80 or higher, since lower ones are valid UTF-8 by
    // themselves. U+DC41 would mean 0x41, the letter A, which decoding gives as a plain A, so it
    // has to be refused.
    const Case cases[] = {
        {Encoding::Windows1251, u"карта 中"},
        {Encoding::Utf8, u"a\xD800"},   // lone high surrogate
        {Encoding::Utf8, u"a\xDC41"},   // low surrogate that stands for no raw byte
        {Encoding::Other, u"карта 中", "KOI8-R"},
    };
    for (const Case &c : cases) {
        TextLineFile file;
        file.encoding = c.encoding;
        file.codec = c.codec;
        file.lines = {QString::fromStdU16String(c.line)};
        EXPECT_THROW(file.encode(), MapError);
    }
}

// put() and get() move raw bytes with QFile, so the files are set up and checked without the class
// under test. read() and write() are given mapPath(), which makes these tests also cover a
// backslash before the file name.
class TextLineFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString path(const QString &name) const { return dir_.filePath(name); }
    // The same file written the Windows way, with a backslash before the name.
    std::string mapPath(const QString &name) const { return (dir_.path() + "\\" + name).toStdString(); }

    void put(const QString &name, const std::string &bytes) const
    {
        // The file is closed when put() returns, so the bytes are on disk before the test reads
        // them.
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytesOf(bytes));
    }

    std::string get(const QString &name) const
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return stringOf(f.readAll());
    }

    QTemporaryDir dir_;
};

TEST_F(TextLineFileOnDisk, ReadsChangesAndWritesBackInTheEncodingRead)
{
    put("map.conf", "\xFF\xFE" "a\0\n\0b\0"s);
    TextLineFile file = TextLineFile::read(mapPath("map.conf"));
    file.lines[1] = QStringLiteral("Ж");
    file.write(mapPath("map.conf"));
    // Ж is U+0416, written low byte first as 16 04. The lone LF after a has become CR LF, and the
    // last line has gained one.
    EXPECT_EQ(get("map.conf"), "\xFF\xFE" "a\0\r\0\n\0\x16\x04\r\0\n\0"s);
}

TEST_F(TextLineFileOnDisk, ReadFailuresNameTheFileAndTheCause)
{
    put("odd.conf", "\xFF\xFE" "a"s);
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.conf"));
    // An empty cause is found in any message, so those rows check only that the file is named;
    // their cause comes from the system.
    struct Case {
        QString name;
        std::string cause;
    };
    const Case cases[] = {
        {"missing.conf", ""},
        {"folder.conf", ""},
        {"odd.conf", "odd number of bytes"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        try {
            TextLineFile::read(mapPath(c.name));
            ADD_FAILURE() << "read succeeded";
        } catch (const MapError &e) {
            const std::string message = e.what();
            // The file was asked for with a backslash, but the message must hold its path with a
            // forward slash.
            EXPECT_NE(message.find(path(c.name).toStdString()), std::string::npos) << message;
            EXPECT_NE(message.find(c.cause), std::string::npos) << message;
        }
    }
}

TEST_F(TextLineFileOnDisk, UnwritableCharacterLeavesTheFileAlone)
{
    put("map.conf", kDeclared1251 + "\n\xCA\xE0\xF0\xF2\xE0\n");
    TextLineFile file = TextLineFile::read(mapPath("map.conf"));
    file.lines.push_back(QStringLiteral("中"));
    // The text has to be encoded before the file is opened for writing, as opening truncates it
    // and a later failure would leave it empty.
    EXPECT_THROW(file.write(mapPath("map.conf")), MapError);
    // Even the LF line ends are still there, so nothing was rewritten.
    EXPECT_EQ(get("map.conf"), kDeclared1251 + "\n\xCA\xE0\xF0\xF2\xE0\n");
}

} // namespace
} // namespace mapanalyzer
