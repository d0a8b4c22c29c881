// The check that ends the reading of a stream at its first bytes that cannot be XML: it must
// never refuse a map the reader takes, however the pieces fall, and refuse at once what is not.
#include "map/MapOutline.h"
#include "map/XmlStreamCheck.h"
#include "support/RepairFixtures.h"
#include "support/TestMaps.h"

#include <QStringEncoder>
#include <gtest/gtest.h>

#include <random>
#include <string>

namespace mapanalyzer {
namespace {

using namespace test;

// Feeds the bytes in pieces of `piece` bytes; gives how many were read when the check refused,
// or -1 when it took them all.
qsizetype refusedAfter(const QByteArray &bytes, qsizetype piece)
{
    XmlStreamCheck check;
    QByteArray read;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        const qsizetype from = read.size();
        read += bytes.mid(at, piece);
        if (!check.accepts(read, from))
            return read.size();
    }
    return -1;
}

const std::string kCyrillicMap = mapXml(object({.tag = "DA.Дверь"}), "Корень");

QByteArray declared(const char *encoding, const std::string &map)
{
    std::string text = map;
    text.replace(text.find("UTF-8"), 5, encoding);
    return encodeAs(encoding, text, false);
}

TEST(XmlStreamCheck, TakesEveryMapTheReaderTakesHoweverThePiecesFall)
{
    const std::string noDeclaration = kCyrillicMap.substr(kCyrillicMap.find('\n') + 1);
    std::string longDeclaration = kCyrillicMap;
    longDeclaration.insert(longDeclaration.find(" encoding"), std::string(70000, ' '));
    const struct {
        const char *what;
        QByteArray bytes;
    } maps[] = {
        {"UTF-8", QByteArray::fromStdString(kCyrillicMap)},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + QByteArray::fromStdString(kCyrillicMap)},
        {"no declaration", QByteArray::fromStdString(noDeclaration)},
        {"a declaration longer than a piece", QByteArray::fromStdString(longDeclaration)},
        {"windows-1251", declared("windows-1251", kCyrillicMap)},
        {"UTF-16LE with its mark", encodeAs("UTF-16LE", kCyrillicMap, true)},
        {"UTF-16BE with its mark", encodeAs("UTF-16BE", kCyrillicMap, true)},
        {"UTF-16LE without a mark", QStringEncoder("UTF-16LE").encode(QString::fromStdString(kCyrillicMap))},
    };
    for (const auto &m : maps) {
        SCOPED_TRACE(m.what);
        ASSERT_NO_THROW((void)readMapOutline(m.bytes)) << "the reader takes it";
        for (const qsizetype piece : {qsizetype(1), qsizetype(3), qsizetype(1) << 16})
            EXPECT_EQ(refusedAfter(m.bytes, piece), -1) << "pieces of " << piece;
    }
}

TEST(XmlStreamCheck, RefusesWhatCannotBeXmlAtItsFirstBytes)
{
    std::mt19937 random(7);
    QByteArray noise(1 << 16, Qt::Uninitialized);
    for (char &c : noise)
        c = static_cast<char>(random());
    const struct {
        const char *what;
        QByteArray bytes;
        qsizetype piece;
        qsizetype within; // refused once this many bytes were read, or fewer
    } streams[] = {
        {"zeros", QByteArray(1 << 20, '\0'), 1 << 16, 1 << 16},
        {"zeros a byte at a time", QByteArray(1 << 20, '\0'), 1, 6},
        {"noise a byte at a time", noise, 1, 64},
        {"text", QByteArray("just words, no markup\n").repeated(1000), 1, 6},
        {"a declaration broken by a zero", "<?xml version=\"1.0\"" + QByteArray(1 << 20, '\0'), 1, 20},
        {"an encoding the reader refuses", "<?xml version=\"1.0\" encoding=\"x-nothing\"?><a>" + QByteArray(1 << 20, ' '),
         1, 42},
        {"a second root", QByteArray("<a/><b/>") + QByteArray(1 << 20, ' '), 1, 6},
    };
    for (const auto &s : streams) {
        SCOPED_TRACE(s.what);
        const qsizetype refused = refusedAfter(s.bytes, s.piece);
        EXPECT_NE(refused, -1);
        EXPECT_LE(refused, s.within);
    }
}

} // namespace
} // namespace mapanalyzer
