#include "map/LocaleCollator.h"
#include "map/MapError.h"
#include "repair/ObjectIdRepair.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace mapanalyzer {
namespace {

using namespace std::string_literals;

const std::string kGuid = "<GUID>"; // a fresh identifier in an expected map
const std::string kType = "type=\"11111111-2222-1111-1111-111111111111\"";

struct RepairCase {
    const char *name;
    std::string map;      // the file's bytes
    int replaced;
    std::string expected; // the bytes afterwards; empty: the file is not written at all
};

void PrintTo(const RepairCase &c, std::ostream *os)
{
    *os << c.name;
}

const RepairCase kCases[] = {
    {"no duplicates, no write",
     "<Object id=\"A\" " + kType + "/>\n<Object id=\"B\"/>", 0, ""},
    {"three repeats get two different identifiers",
     "<Object id=\"A\"/>\r\n<Object id=\"A\"/>\r\n<Object id=\"A\"/>\r\n", 2,
     "<Object id=\"A\"/>\r\n<Object id=\"" + kGuid + "\"/>\r\n<Object id=\"" + kGuid + "\"/>\r\n"},
    {"letter case is ignored",
     "<Object id=\"abc-Ж\"/>\r\n<Object id=\"ABC-ж\"/>\r\n", 1,
     "<Object id=\"abc-Ж\"/>\r\n<Object id=\"" + kGuid + "\"/>\r\n"},
    {"only the identifier itself is replaced",
     "<Object id=\"1\" " + kType + " X=\"1\" Name=\"1\"/>\r\n"
     "<Object id=\"1\" " + kType + " X=\"1\" Name=\"1\"/>\r\n",
     1,
     "<Object id=\"1\" " + kType + " X=\"1\" Name=\"1\"/>\r\n"
     "<Object id=\"" + kGuid + "\" " + kType + " X=\"1\" Name=\"1\"/>\r\n"},
    {"references on other lines stay",
     "<Object id=\"5\"/>\r\n<Object id=\"5\"/>\r\n<Link target=\"5\"/>\r\n", 1,
     "<Object id=\"5\"/>\r\n<Object id=\"" + kGuid + "\"/>\r\n<Link target=\"5\"/>\r\n"},
    {"a repeated empty identifier gets one",
     "<Object id=\"\"/>\r\n<Object id=\"\"/>\r\n", 1,
     "<Object id=\"\"/>\r\n<Object id=\"" + kGuid + "\"/>\r\n"},
    {"identifier without closing quote runs to the line end",
     "<Object id=\"Q\r\n<Object id=\"Q\r\n", 1, "<Object id=\"Q\r\n<Object id=\"" + kGuid + "\r\n"},
    {"the identifier is between the first two quotes of the line",
     "<View name=\"V\"><Object id=\"A\"/>\r\n<View name=\"V\"><Object id=\"B\"/>\r\n", 1,
     "<View name=\"V\"><Object id=\"A\"/>\r\n<View name=\"" + kGuid + "\"><Object id=\"B\"/>\r\n"},
    {"only the first object of a line is examined",
     "<Object id=\"A\"/><Object id=\"A\"/>\r\n", 0, ""},
    {"other spacing or letter case is no object line",
     "<Object id=\"A\"/>\r\n<Object  id=\"A\"/>\r\n<object id=\"A\"/>\r\n<Object ID=\"A\"/>\r\n", 0,
     ""},
    {"LF becomes CR LF, also after the last line",
     "<Object id=\"A\"/>\n<Object id=\"A\"/>\n<Container/>", 1,
     "<Object id=\"A\"/>\r\n<Object id=\"" + kGuid + "\"/>\r\n<Container/>\r\n"},
    {"UTF-8 byte order mark kept",
     "\xEF\xBB\xBF<Object id=\"A\" Name=\"Дверь\"/>\r\n<Object id=\"A\" Name=\"Лифт\"/>\r\n", 1,
     "\xEF\xBB\xBF<Object id=\"A\" Name=\"Дверь\"/>\r\n<Object id=\"" + kGuid
         + "\" Name=\"Лифт\"/>\r\n"},
    {"Windows-1251 bytes kept",
     "<Object id=\"A\" Name=\"\xC4\xE2\xE5\xF0\xFC\x98\"/>\r\n<Object id=\"A\" Name=\"\xA8\xB9\"/>\r\n",
     1,
     "<Object id=\"A\" Name=\"\xC4\xE2\xE5\xF0\xFC\x98\"/>\r\n<Object id=\"" + kGuid
         + "\" Name=\"\xA8\xB9\"/>\r\n"},
};

// Checks `actual` against `expected` in which every kGuid stands for a fresh identifier:
// 36 upper-case hex digits and dashes, each one different.
testing::AssertionResult matchesWithFreshGuids(const std::string &actual, const std::string &expected)
{
    static const QRegularExpression guidForm(
        QRegularExpression::anchoredPattern("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"));
    std::set<std::string> seen;
    std::size_t a = 0;
    std::size_t e = 0;
    while (e < expected.size()) {
        const std::size_t marker = expected.find(kGuid, e);
        const std::size_t literal = (marker == std::string::npos ? expected.size() : marker) - e;
        if (actual.compare(a, literal, expected, e, literal) != 0)
            return testing::AssertionFailure() << "differs near byte " << a << ":\n" << actual;
        a += literal;
        e += literal;
        if (marker == std::string::npos)
            break;
        const std::string guid = actual.substr(a, 36);
        if (!guidForm.match(QString::fromStdString(guid)).hasMatch() || !seen.insert(guid).second)
            return testing::AssertionFailure() << "no fresh GUID at byte " << a << ":\n" << actual;
        a += 36;
        e += kGuid.size();
    }
    if (a != actual.size())
        return testing::AssertionFailure() << "extra bytes from byte " << a << ":\n" << actual;
    return testing::AssertionSuccess();
}

class ObjectIdRepairTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    std::string mapPath() const { return dir_.filePath("map.conf").toStdString(); }

    void putMap(const std::string &bytes) const
    {
        QFile f(dir_.filePath("map.conf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        f.close();
        // An old time stamp, so that any rewrite shows in it.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(kOldTime, QFileDevice::FileModificationTime));
    }

    std::string mapBytes() const
    {
        QFile f(dir_.filePath("map.conf"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll().toStdString();
    }

    QDateTime mapTime() const { return QFileInfo(dir_.filePath("map.conf")).lastModified(); }

    const QDateTime kOldTime = QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6));
    const LocaleCollator collator_;
    QTemporaryDir dir_;
};

class ObjectIdRepairCases : public ObjectIdRepairTest, public ::testing::WithParamInterface<RepairCase> {};

TEST_P(ObjectIdRepairCases, ReplacesRepeatedIdentifiers)
{
    const RepairCase &c = GetParam();
    putMap(c.map);
    const ObjectIdRepairResult result = FixObjectIds(mapPath(), collator_);
    EXPECT_EQ(result.replaced, c.replaced);
    EXPECT_EQ(result.written, c.replaced > 0);
    if (c.replaced == 0) {
        EXPECT_EQ(mapBytes(), c.map);
        EXPECT_EQ(mapTime(), kOldTime);
    } else if (!c.expected.empty()) {
        EXPECT_TRUE(matchesWithFreshGuids(mapBytes(), c.expected));
    }
}

INSTANTIATE_TEST_SUITE_P(Maps, ObjectIdRepairCases, ::testing::ValuesIn(kCases), [](const auto &info) {
    std::string name = info.param.name;
    for (char &ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

TEST_F(ObjectIdRepairTest, Utf16MapIsWrittenBackInUtf16)
{
    putMap("\xFF\xFE<\0O\0b\0j\0e\0c\0t\0 \0i\0d\0=\0\"\0A\0\"\0\n\0<\0O\0b\0j\0e\0c\0t\0 \0i\0d\0=\0\"\0a\0\"\0"s);
    ASSERT_EQ(FixObjectIds(mapPath(), collator_).replaced, 1);
    const QByteArray bytes = QByteArray::fromStdString(mapBytes());
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2),
                                            (bytes.size() - 2) / 2);
    EXPECT_TRUE(matchesWithFreshGuids(text.toStdString(),
                                      "<Object id=\"A\"\r\n<Object id=\"" + kGuid + "\"\r\n"));
}

TEST_F(ObjectIdRepairTest, RepairedMapHasNoRepeatsLeft)
{
    putMap("<Object id=\"A\"/>\n<Object id=\"a\"/>\n<Object id=\"\"/>\n<Object id=\"\"/>\n<Object id=\"A\"/>\n");
    EXPECT_EQ(FixObjectIds(mapPath(), collator_).replaced, 3);
    const ObjectIdRepairResult again = FixObjectIds(mapPath(), collator_);
    EXPECT_EQ(again.replaced, 0);
    EXPECT_FALSE(again.written);
}

TEST_F(ObjectIdRepairTest, MissingMapIsAnErrorNamingIt)
{
    try {
        FixObjectIds(mapPath(), collator_);
        FAIL() << "no error";
    } catch (const MapError &e) {
        EXPECT_NE(std::string(e.what()).find(mapPath()), std::string::npos) << e.what();
    }
}

} // namespace
} // namespace mapanalyzer
