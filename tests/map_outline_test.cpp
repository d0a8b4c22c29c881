#include "map/MapError.h"
#include "map/MapOutline.h"
#include "support/TestMaps.h"

#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace mapanalyzer {
namespace {

// The outline of a map with one primitive whose children are `children`.
MapOutline withObject(const std::string &children, const std::string &attributes = "type=\"T\"")
{
    return readMapOutline(QByteArray::fromStdString("<Configuration><Container><Object " + attributes + ">" + children
                                                    + "</Object></Container></Configuration>"));
}

// Runs `read` and gives the error text, or "" when it did not fail.
std::string errorOf(const std::function<void()> &read)
{
    try {
        read();
    } catch (const MapError &e) {
        return e.what();
    }
    return "";
}

const std::string kNoSingleText = "Element \"Tag\" does not contain a single text node";
// Where withObject's first child starts.
const std::string kFirstChild = "line 1, column 44: ";

TEST(MapOutline, AbsentChildrenReadAsEmpty)
{
    const MapOutline m = withObject("<Notification rows=\"1\"/><Font/><Points/>");
    const OutlineObject &o = m.objects.at(0);
    EXPECT_EQ(m.text(o.id), "");
    EXPECT_EQ(fieldText(m, o.tag), "");
    EXPECT_EQ(fieldText(m, o.transformation), "");
    EXPECT_FALSE(o.hasOrigin);
    EXPECT_FALSE(o.hasRect);
    EXPECT_FALSE(o.attached);
    EXPECT_TRUE(o.notification);
}

TEST(MapOutline, EmptyOriginAndRectReadAsAbsent)
{
    const MapOutline m = withObject("<Origin/><Rect x=\"1\" y=\"2\"/>");
    EXPECT_FALSE(m.objects.at(0).hasOrigin);
    EXPECT_TRUE(m.objects.at(0).hasRect);
    for (const char *origin : {"<Origin> </Origin>", "<Origin>&#32;</Origin>"})
        EXPECT_FALSE(withObject(origin).objects.at(0).hasOrigin) << origin;
    for (const char *origin : {"<Origin><!--moved--></Origin>", "<Origin>5</Origin>", "<Origin><![CDATA[]]></Origin>"})
        EXPECT_TRUE(withObject(origin).objects.at(0).hasOrigin) << origin;
}

// Each child read is the first of its name, whatever stands around it.
TEST(MapOutline, FirstChildOfEachName)
{
    const MapOutline m = withObject("<Tag>a</Tag><!--c--><Rect x=\"1\"/><Object><Tag>nested</Tag></Object>"
                                    "<Transformation>t1</Transformation><Tag>b</Tag><Rect x=\"2\"/><AttachedView>v1</AttachedView>"
                                    "<Attached/><AttachedView>v2</AttachedView><Transformation>t2</Transformation>"
                                    "<Origin x=\"3\"/><Notification>n1</Notification><Origin x=\"4\"/><Object/>"
                                    "<Notification>n2</Notification>");
    ASSERT_EQ(m.objects.size(), 3u);
    const OutlineObject &o = m.objects.at(0);
    EXPECT_EQ(fieldText(m, o.tag), "a");
    EXPECT_EQ(o.number(NumberSlot::RectX), 1);
    EXPECT_EQ(o.number(NumberSlot::OriginX), 3);
    EXPECT_EQ(fieldText(m, o.transformation), "t1");
    EXPECT_EQ(fieldText(m, o.linkedView), "v1");
    EXPECT_TRUE(o.attached);
    EXPECT_TRUE(o.notification);
    ASSERT_EQ(o.firstNested, 1u);
    EXPECT_EQ(fieldText(m, m.objects.at(1).tag), "nested");
    EXPECT_EQ(m.objects.at(1).next, 2u);
    EXPECT_EQ(m.objects.at(0).next, kNoOutlineEntry);
}

// A processing instruction is never read as an element, whatever its target: neither as a view,
// a primitive nor any child the walk or the clean-up reads.
TEST(MapOutline, ProcessingInstructionsAreNeverElements)
{
    const MapOutline m = readMapOutline(QByteArray(
        "<Configuration><?Container title?><Container title=\"Root\"><?Container?><?Object type?>"
        "<Object type=\"835B4201-A874-4E62-811C-370F9E4D93CF\"><?Tag DA.X?><?Origin 1?><?Rect 2?><?Attached?>"
        "<?AttachedView V?><?Notification?><?Transformation T?><?Object?><?DSetJSON D?></Object>"
        "</Container></Configuration>"));
    ASSERT_EQ(m.views.size(), 1u);
    EXPECT_EQ(m.text(m.views.front().title), "Root");
    EXPECT_EQ(m.views.front().firstSubView, kNoOutlineEntry);
    ASSERT_EQ(m.objects.size(), 1u);
    const OutlineObject &o = m.objects.front();
    EXPECT_EQ(fieldText(m, o.tag), "");
    EXPECT_EQ(fieldText(m, o.linkedView), "");
    EXPECT_EQ(fieldText(m, o.transformation), "");
    EXPECT_FALSE(o.hasOrigin);
    EXPECT_FALSE(o.hasRect);
    EXPECT_FALSE(o.attached);
    EXPECT_FALSE(o.notification);
    EXPECT_EQ(o.firstNested, kNoOutlineEntry);
    EXPECT_TRUE(m.cleanup.removals.empty());
    EXPECT_EQ(m.cleanup.fault, TextFault::None);
}

// The faulty kind links to the view named by its second AttachedView: the first is removed
// by the clean-up.
TEST(MapOutline, FaultyKindLinksThroughItsSecondAttachedView)
{
    const std::string children = "<AttachedView>v1</AttachedView><Attached/><AttachedView>v2</AttachedView>";
    const MapOutline faulty = withObject(children, "type=\"835B4201-A874-4E62-811C-370F9E4D93CF\"");
    EXPECT_EQ(fieldText(faulty, faulty.objects.at(0).linkedView), "v2");
    EXPECT_EQ(faulty.cleanup.removals.size(), 2u) << "its first Attached and AttachedView";
    const MapOutline other = withObject(children);
    EXPECT_TRUE(other.cleanup.removals.empty());
}

// Where each "<Object" of a UTF-8 text stands: lines by LF, columns by characters.
std::vector<TextPlace> objectTagPlaces(const std::string &text)
{
    std::vector<TextPlace> places;
    TextPlace place{1, 1};
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 7, "<Object") == 0 && (text[i + 7] == ' ' || text[i + 7] == '\n'))
            places.push_back(place);
        if (text[i] == '\n')
            place = {place.line + 1, 1};
        else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ++place.column;
    }
    return places;
}

// The reading goes a piece at a time and may let the bytes behind it go: start tags are placed
// right when one is cut by a piece's end or follows a stretch longer than a piece, in UTF-8 and
// UTF-16, and nothing behind the reading is read again (it is wiped as the reading passes).
TEST(MapOutline, PlacesHoldAcrossThePiecesOfTheReading)
{
    constexpr qsizetype kPiece = 1 << 20; // as the reader cuts
    for (const bool utf16 : {false, true}) {
        SCOPED_TRACE(utf16 ? "UTF-16" : "UTF-8");
        const qsizetype unit = utf16 ? 2 : 1;
        const qsizetype lead = utf16 ? 2 : 0; // the byte order mark
        std::string text = "<Configuration>\n<Container title=\"Вид\">\n";
        const auto units = [&] { return static_cast<qsizetype>(QString::fromStdString(text).size()); };
        // The first "<Object" starts three characters before the first piece ends.
        text += "<!--" + std::string(static_cast<std::size_t>((kPiece - lead) / unit - 3 - units() - 7), 'x') + "-->";
        text += "<Object type=\"T\"><Tag>Ж1</Tag></Object>\n";
        text += "<Object type=\"T\"><Tag>" + std::string(static_cast<std::size_t>(3 * kPiece), 'y') + "</Tag></Object>";
        text += "  <Object type=\"T\" id=\"after a long text\"/>\n\t<Object\ntype=\"T\"/></Container></Configuration>\n";
        QByteArray bytes = QByteArray::fromStdString(text);
        if (utf16) {
            const QString decoded = QString::fromStdString(text);
            bytes = QByteArray("\xFF\xFE", 2)
                + QByteArray(reinterpret_cast<const char *>(decoded.utf16()), decoded.size() * 2);
        }
        qsizetype wiped = 0;
        const MapOutline outline = readMapOutline(bytes, [&](qsizetype, qsizetype done) {
            std::memset(bytes.data() + wiped, 0, static_cast<std::size_t>(std::max<qsizetype>(done - wiped, 0)));
            wiped = std::max(wiped, done);
        });
        EXPECT_GT(wiped, 3 * kPiece) << "the reading lets the bytes behind it go";
        const std::vector<TextPlace> expected = objectTagPlaces(text);
        ASSERT_EQ(outline.objects.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(outline.objects[i].place.line, expected[i].line) << i;
            EXPECT_EQ(outline.objects[i].place.column, expected[i].column) << i;
        }
        EXPECT_EQ(fieldText(outline, outline.objects[0].tag), "Ж1");
        EXPECT_EQ(fieldText(outline, outline.objects[1].tag).size(), static_cast<std::size_t>(3 * kPiece));
    }
}

struct TextCase {
    const char *name;
    const char *tagElement; // the Tag child as written in the map
    const char *expected;   // the text, or the error
    bool fails;
};

// gtest shows a case by this in test listings and failures.
void PrintTo(const TextCase &c, std::ostream *os) { *os << c.name; }

const TextCase kTextCases[] = {
    {"plain text", "<Tag>DA.Насос1</Tag>", "DA.Насос1", false},
    {"no Tag at all", "", "", false},
    {"empty element", "<Tag/>", "", false},
    {"blank text is dropped on parse", "<Tag>   </Tag>", "", false},
    {"entities decoded", "<Tag>a&amp;b&lt;c</Tag>", "a&b<c", false},
    {"only a CDATA section", "<Tag><![CDATA[x<y>&z]]></Tag>", "x<y>&z", false},
    {"blanks around a CDATA section", "<Tag> <![CDATA[x]]>\n</Tag>", "x", false},
    {"a processing instruction named Tag is no Tag", "<?Tag DA.X?>", "", false},
    {"referenced blanks around a CDATA section", "<Tag>&#x20;<![CDATA[DA.X]]>&#10;&#9;</Tag>", "DA.X", false},
    {"an element child", "<Tag><B>x</B></Tag>", kNoSingleText.c_str(), true},
    {"a comment child", "<Tag><!--c--></Tag>", kNoSingleText.c_str(), true},
    {"text and a comment", "<Tag>a<!--c-->b</Tag>", kNoSingleText.c_str(), true},
    {"text and CDATA", "<Tag>a<![CDATA[b]]></Tag>", kNoSingleText.c_str(), true},
    {"a processing instruction", "<Tag><?pi x?></Tag>", kNoSingleText.c_str(), true},
    {"a comment and then text", "<Tag><!--c-->a</Tag>", kNoSingleText.c_str(), true},
    {"text and then an element", "<Tag>a<b/></Tag>", kNoSingleText.c_str(), true},
    {"an element and then text", "<Tag><b/>a</Tag>", kNoSingleText.c_str(), true},
};

class ElementText : public testing::TestWithParam<TextCase> {};

TEST_P(ElementText, FollowsTheSingleTextNodeRule)
{
    const TextCase &c = GetParam();
    const MapOutline m = withObject(c.tagElement);
    if (c.fails)
        EXPECT_EQ(errorOf([&] { (void)fieldText(m, m.objects.at(0).tag); }), kFirstChild + c.expected);
    else
        EXPECT_EQ(fieldText(m, m.objects.at(0).tag), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ElementText, testing::ValuesIn(kTextCases),
                         [](const auto &info) { return test::caseName(info.param.name); });

TEST(MapOutline, TagFallsBackToDSetJSON)
{
    struct Case {
        const char *children;
        const char *expected;
    } cases[] = {
        {"<Tag>A</Tag><DSetJSON>B</DSetJSON>", "A"},
        {"<DSetJSON>B</DSetJSON><Tag>A</Tag>", "A"},
        {"<Tag/><DSetJSON>X</DSetJSON>", "X"},
        {"<DSetJSON>X</DSetJSON>", "X"},
        {"<Tag>first</Tag><Tag>second</Tag>", "first"},
        {"<Tag/><Tag>second</Tag><DSetJSON>X</DSetJSON>", "X"},
        {"", ""},
    };
    for (const Case &c : cases) {
        const MapOutline m = withObject(c.children);
        EXPECT_EQ(fieldText(m, m.objects.at(0).tag), c.expected) << c.children;
    }
    // A Tag holding an element fails even when DSetJSON has text: the Tag read comes first.
    const MapOutline m = withObject("<Tag><x/></Tag><DSetJSON>X</DSetJSON>");
    EXPECT_EQ(errorOf([&] { (void)fieldText(m, m.objects.at(0).tag); }), kFirstChild + kNoSingleText);
    // An empty Tag hands over to a DSetJSON holding an element, whose error names DSetJSON.
    const MapOutline d = withObject("<Tag/><DSetJSON><x/></DSetJSON>");
    EXPECT_EQ(errorOf([&] { (void)fieldText(d, d.objects.at(0).tag); }),
              "line 1, column 50: Element \"DSetJSON\" does not contain a single text node");
}

struct RootCase {
    const char *xml;
    const char *error;     // "" when it succeeds
    const char *rootTitle; // the root view's title
};

TEST(MapOutline, ConfigurationRoot)
{
    const RootCase cases[] = {
        {"<Configuration><Container title=\"first\"/><Container title=\"second\"/></Configuration>", "", "first"},
        {"<Configuration><Grid/><Container title=\"only\"/></Configuration>", "", "only"},
        {"<Configuration/>", "", ""},
        {"<configuration><Container/></configuration>",
         "Interface not supported: the root element at line 1, column 1 is <configuration>, not <Configuration>; this is not a map", ""},
        {"<CONFIGURATION/>",
         "Interface not supported: the root element at line 1, column 1 is <CONFIGURATION>, not <Configuration>; this is not a map", ""},
        {"<?xml version=\"1.0\"?>\n<!-- <Configuration> -->\n  <Map><Configuration/></Map>",
         "Interface not supported: the root element at line 3, column 3 is <Map>, not <Configuration>; this is not a map", ""},
    };
    for (const RootCase &c : cases) {
        const MapOutline m = readMapOutline(QByteArray(c.xml));
        if (*c.error) {
            EXPECT_EQ(errorOf([&] { m.requireMap(); }), c.error) << c.xml;
            continue;
        }
        ASSERT_FALSE(m.views.empty()) << c.xml;
        EXPECT_EQ(m.text(m.views.front().title), c.rootTitle) << c.xml;
    }
}

} // namespace
} // namespace mapanalyzer
