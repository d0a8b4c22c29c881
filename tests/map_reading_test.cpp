// Maps that are not well-formed XML end the run at the fault; the same maps mended read as
// before, and what the DOM holds is what the conforming parser reads.
#include "mapgen/MapGenerator.h"
#include "map/ConformingXmlReader.h"
#include "map/MapOutline.h"
#include "map/MapError.h"
#include "support/RepairFixtures.h"
#include "support/TestMaps.h"

#include <QDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mapanalyzer {
namespace {

using namespace test;

// A map whose object holds `inObject` and whose root element is followed by `afterRoot`;
// the object has a faulty view reference, so a run that reads it would save the map.
std::string map(const std::string &inObject, const std::string &afterRoot = "", const std::string &prolog = "",
                const std::string &title = "Root")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + prolog + "<Configuration>\n<Container title=\"" + title
        + "\" id=\"R\">\n" + faultyReference() + "\n" + object({.tag = "DA.A", .id = "A1", .extra = inObject})
        + "\n</Container>\n</Configuration>\n" + afterRoot;
}

const std::string kLaughs = "<!DOCTYPE Configuration [\n<!ENTITY l0 \"lol\">\n"
                            "<!ENTITY l1 \"&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;\">\n"
                            "<!ENTITY l2 \"&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;\">\n"
                            "<!ENTITY l3 \"&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;\">\n"
                            "<!ENTITY l4 \"&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;\">\n"
                            "<!ENTITY l5 \"&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;\">\n"
                            "<!ENTITY l6 \"&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;\">\n"
                            "<!ENTITY l7 \"&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;\">\n"
                            "<!ENTITY l8 \"&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;\">\n"
                            "<!ENTITY l9 \"&l8;&l8;&l8;&l8;&l8;&l8;&l8;&l8;&l8;&l8;\">\n]>\n";

struct DamagedCase {
    const char *name;
    std::string damaged;
    std::string mended;   // the same map made well-formed; it reads like the plain one
    const char *position; // where the fault is reported
};

const std::vector<DamagedCase> &damagedCases()
{
    // The inserted markup begins at column 76 of the object's line, so a Label's text begins at
    // 83, after the seven characters of <Label>. In "A & B" the & is at 85 and the fault is
    // reported at 86, on the character after it. A repeated attribute is reported where its second
    // name begins, 76 + 13 = 89.
    static const std::vector<DamagedCase> cases = {
        {"repeated attribute", map("<Label a=\"1\" a=\"2\"/>"), map("<Label a=\"1\" b=\"2\"/>"), "line 5, column 89"},
        {"< in an attribute value", map("<Label a=\"x<y\"/>"), map("<Label a=\"x&lt;y\"/>"), "line 5, column 87"},
        {"lone &", map("<Label>A & B</Label>"), map("<Label>A &amp; B</Label>"), "line 5, column 86"},
        {"-- in a comment", map("<!-- a -- b -->"), map("<!-- a - b -->"), "line 5, column 85"},
        {"&#0;", map("<Label>&#0;</Label>"), map("<Label>&#48;</Label>"), "line 5, column 83"},
        {"control character", map("<Label>\x01</Label>"), map("<Label>1</Label>"), "line 5, column 83"},
        {"text after the root", map("", "junk\n"), map("", "<!-- junk -->\n"), "line 8, column 1"},
        {"second root", map("", "<Configuration/>\n"), map("", "<?note x?>\n"), "line 8, column 1"},
        {"]]> in text", map("<Label>a]]>b</Label>"), map("<Label>a]]&gt;b</Label>"), "line 5, column 86"},
        {"undeclared entity", map("<Label>&nbsp;</Label>"), map("<Label>&#160;</Label>"), "line 5, column 83"},
        {"Windows-1251 byte in UTF-8", map("<Label>\xC0</Label>"), map("<Label>\xD0\x90</Label>"), "line 5, column 83"},
        {"entity bomb", map("<Label>&l9;</Label>", "", kLaughs), map("<Label>&l1;</Label>", "", kLaughs),
         "line 17, column 83"},
        {"external entity", map("<Label>&x;</Label>", "", "<!DOCTYPE Configuration [<!ENTITY x SYSTEM \"/etc/hostname\">]>\n"),
         map("", "", "<!DOCTYPE Configuration [<!ENTITY x SYSTEM \"/etc/hostname\">]>\n"), "line 6, column 83"},
    };
    return cases;
}

class DamagedMap : public testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedMap, EndsTheRunWithLineAndColumnAndWritesNothing)
{
    const DamagedCase &c = GetParam();
    Installation inst;
    putBytes(inst.mapFile(), QByteArray::fromStdString(c.damaged));
    // Without --dry-run a run that reached the faulty reference would repair the map. The
    // unchanged bytes and the absent backup folder below therefore show that it stopped before
    // saving.
    const CliRun run = runMapcheck({inst.mapFile()}, inst.bin());
    EXPECT_EQ(run.exitCode, 2) << run.out;
    EXPECT_EQ(run.out, "");
    // File, line and column are compared, while the parser's wording after them is left open.
    EXPECT_NE(run.err.find(inst.mapFile().toStdString() + ": XML error at " + c.position + ": "), std::string::npos)
        << run.err;
    EXPECT_EQ(fileBytes(inst.mapFile()), QByteArray::fromStdString(c.damaged));
    EXPECT_FALSE(QDir(inst.backupFolder()).exists());
}

TEST_P(DamagedMap, MendedReadsAsThePlainMap)
{
    const DamagedCase &c = GetParam();
    // One plain map serves all cases, so Labels, comments and the prolog must leave no trace in
    // the results. The entity cases put extra lines before the object and must still match, so
    // neither the lines nor the log may depend on line numbers.
    const RunOutput plain = runMap(map(""));
    const RunOutput mended = runMap(c.mended);
    ASSERT_TRUE(mended.result.completed()) << mended.result.error;
    EXPECT_EQ(mended.lines, plain.lines);
    EXPECT_EQ(mended.log, plain.log);
}

// GoogleTest takes only letters, digits and underscores in a parameter's name, so the readable
// case names go through caseName first.
INSTANTIATE_TEST_SUITE_P(Maps, DamagedMap, testing::ValuesIn(damagedCases()),
                         [](const auto &info) { return caseName(info.param.name); });

// Entities declared in the map's DTD read as their replacement text, in attributes and texts.
TEST(MapReading, InternalEntitiesReadAsTheirReplacementText)
{
    const std::string dtd = "<!DOCTYPE Configuration [\n<!ENTITY t \"Корень\">\n<!ENTITY tag \"DA.B\">\n]>\n";
    // Entity t stands in the title attribute and tag in an element's text, so both places are
    // compared with a map that spells the values out.
    const RunOutput withEntities = runMap(map("<Tag>&tag;</Tag>", "", dtd, "&t;"));
    const RunOutput literal = runMap(map("<Tag>DA.B</Tag>", "", "", "Корень"));
    ASSERT_TRUE(withEntities.result.completed()) << withEntities.result.error;
    EXPECT_EQ(withEntities.lines, literal.lines);
    EXPECT_EQ(withEntities.log, literal.log);
}

// Whatever the encoding, a byte that has no character in it is a fault.
TEST(MapReading, BytesInvalidInTheDeclaredEncodingAreFaults)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        bool wellFormed;
    };
    const auto cp1251 = [](const char *body) {
        return QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<a>") + body + "</a>";
    };
    // The UTF-16 cases give their length, 18 bytes, because the text holds zero bytes that would
    // otherwise end it. They differ in one code unit: 0xD800 needs a second surrogate after it but
    // is followed by "<", while 0x0410 is a whole Cyrillic letter. C0 80 is a two-byte form of
    // zero, which UTF-8 forbids.
    const std::vector<Case> cases = {
        {"windows-1251 letters", cp1251("\xC0\xE1\x98"), true},
        {"UTF-8 overlong", QByteArray("<a>\xC0\x80</a>"), false},
        {"UTF-16 lone surrogate", QByteArray("\xFF\xFE<\0a\0>\0\x00\xD8<\0/\0a\0>\0", 18), false},
        {"UTF-16 text", QByteArray("\xFF\xFE<\0a\0>\0\x10\x04<\0/\0a\0>\0", 18), true},
        {"ISO-8859-5", QByteArray("<?xml version='1.0' encoding='ISO-8859-5'?><a>\xB0</a>"), true},
    };
    for (const Case &c : cases) {
        if (c.wellFormed)
            EXPECT_NO_THROW((void)readMapOutline(c.bytes)) << c.name;
        else
            EXPECT_THROW((void)readMapOutline(c.bytes), MapError) << c.name;
    }
}

} // namespace
} // namespace mapanalyzer
