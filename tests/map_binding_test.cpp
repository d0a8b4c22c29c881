/*
 * Checks how the element wrappers read a parsed map: which child an accessor picks, what an absent
 * or empty element gives, when text is refused, and which root element is accepted. Each test
 * parses a small piece of XML with load(), wraps its root in an ObjectElement or asks
 * configurationOf() for the root element, and compares values or the error text caught by
 * errorOf(). Several tests also compare the markup before and after, because reading must leave
 * the document unchanged. The wrappers refer to nodes inside the document, so the Loaded object
 * has to outlive them.
 */
#include "map/MapBinding.h"
#include "map/MapDocument.h"
#include "map/MapError.h"
#include "support/TestMaps.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <ostream>
#include <string>

namespace mapanalyzer {
namespace {

// A parsed document kept alive with the root element it was asked for.
struct Loaded {
    // Owns the nodes. A pugixml node is only a handle into its document, so handles from root()
    // dangle once this is gone.
    MapDocument doc;
    pugi::xml_node root() const { return doc.dom().document_element(); }
    std::string markup() const
    {
        // Raw output without a declaration adds no indentation or line breaks, so two results
        // differ only when the nodes themselves do.
        std::ostringstream out;
        doc.dom().save(out, "", pugi::format_raw | pugi::format_no_declaration);
        return out.str();
    }
};

std::unique_ptr<Loaded> load(const std::string &xml)
{
    auto loaded = std::make_unique<Loaded>();
    loaded->doc.loadBytes(QByteArray::fromStdString(xml));
    return loaded;
}

// Runs `read` and gives the error text, or "" when it did not fail.
std::string errorOf(const std::function<void()> &read)
{
    // Only MapError is turned into text. Another exception passes through and fails the test in
    // gtest, so a wrong kind of error is not mistaken for a message.
    try {
        read();
    } catch (const MapError &e) {
        return e.what();
    }
    return "";
}

// Must stay above kTextCases, which stores its c_str(): objects in one source file are initialized
// in the order of their definitions, and the pointer stays valid because the string is constant.
const std::string kNoSingleText = "Element \"Tag\" does not contain a single text node";

// Absent attributes and elements read as empty strings or null wrappers. A null Origin also counts
// as an empty element, so a caller that must tell the two apart has to ask isNull(). The markup
// comparison at the end would catch an accessor that adds the node it was asked for.
TEST(MapBinding, ReadingAbsentNodesCreatesNothing)
{
    auto m = load("<Object type=\"T\"><Notification rows=\"1\"/><Font/><Points/></Object>");
    const std::string before = m->markup();
    const ObjectElement o(m->root());

    EXPECT_EQ(o.id(), "");
    EXPECT_EQ(o.subtype(), "");
    EXPECT_EQ(o.tag(), "");
    EXPECT_EQ(o.transformation(), "");
    EXPECT_TRUE(o.origin().isNull());
    EXPECT_TRUE(o.rect().isNull());
    EXPECT_TRUE(o.origin().isEmptyElement());
    EXPECT_FALSE(o.attachedView());
    EXPECT_FALSE(o.attached());
    EXPECT_TRUE(o.notification());

    EXPECT_EQ(m->markup(), before);
}

// One attribute is enough to make an element non-empty, and so is one child of whatever kind: a
// comment, text or a CDATA section without characters. The comment case also needs a parse that
// keeps comments, which pugixml drops by default.
TEST(MapBinding, EmptyElements)
{
    auto m = load("<Object><Origin/><Rect x=\"1\" y=\"2\"/></Object>");
    const ObjectElement o(m->root());
    EXPECT_TRUE(o.origin().isEmptyElement());
    EXPECT_FALSE(o.rect().isEmptyElement());

    for (const char *origin : {"<Origin><!--moved--></Origin>", "<Origin>5</Origin>", "<Origin><![CDATA[]]></Origin>"}) {
        auto c = load(std::string("<Object>") + origin + "</Object>");
        EXPECT_FALSE(ObjectElement(c->root()).origin().isEmptyElement()) << origin;
    }
}

// Each accessor gives the first child of its name, whatever stands around it.
TEST(MapBinding, FirstChildOfEachName)
{
    // The repeated elements have different values, so picking the last one shows: Rect must give x
    // 1, not 2. The nested Object has its own Tag, which must not be taken for the outer one.
    auto m = load("<Object><Tag>a</Tag><!--c--><Rect x=\"1\"/><Object><Tag>nested</Tag></Object>"
                  "<Transformation>t1</Transformation><Tag>b</Tag><Rect x=\"2\"/><AttachedView>v1</AttachedView>"
                  "<Attached/><AttachedView>v2</AttachedView><Transformation>t2</Transformation>"
                  "<Origin x=\"3\"/><Notification>n1</Notification><Origin x=\"4\"/><Object/>"
                  "<Notification>n2</Notification></Object>");
    const ObjectElement o(m->root());
    EXPECT_EQ(o.tag(), "a");
    EXPECT_STREQ(o.rect().node().attribute("x").value(), "1");
    EXPECT_STREQ(o.origin().node().attribute("x").value(), "3");
    EXPECT_EQ(o.transformation(), "t1");
    EXPECT_EQ(elementText(o.attachedView()), "v1");
    EXPECT_TRUE(o.attached());
    EXPECT_EQ(elementText(o.notification()), "n1");
    EXPECT_EQ(ObjectElement(o.firstObject()).tag(), "nested");
    EXPECT_FALSE(ObjectElement(m->root().child("Tag")).firstObject()) << "the children are the element's own";
}

struct TextCase {
    const char *name;
    const char *tagElement; // the Tag child as written in the map
    const char *expected;   // the text, or the error
    // Chooses how expected is read: as the message of the error when true, as the returned text
    // when false.
    bool fails;
};

// gtest shows a case by this in test listings and failures.
void PrintTo(const TextCase &c, std::ostream *os) { *os << c.name; }

// Text is accepted when the element has no children or exactly one text or CDATA child. "a", a
// comment and "b" make three children and are refused, and so is text beside CDATA, although both
// are text. A lone comment or processing instruction is refused too, so these rows depend on the
// parse keeping such nodes. Blank text never becomes a node, which leaves that element empty.
const TextCase kTextCases[] = {
    {"plain text", "<Tag>DA.Насос1</Tag>", "DA.Насос1", false},
    {"no Tag at all", "", "", false},
    {"empty element", "<Tag/>", "", false},
    {"blank text is dropped on parse", "<Tag>   </Tag>", "", false},
    {"entities decoded", "<Tag>a&amp;b&lt;c</Tag>", "a&b<c", false},
    {"only a CDATA section", "<Tag><![CDATA[x<y>&z]]></Tag>", "x<y>&z", false},
    {"an element child", "<Tag><B>x</B></Tag>", kNoSingleText.c_str(), true},
    {"a comment child", "<Tag><!--c--></Tag>", kNoSingleText.c_str(), true},
    {"text and a comment", "<Tag>a<!--c-->b</Tag>", kNoSingleText.c_str(), true},
    {"text and CDATA", "<Tag>a<![CDATA[b]]></Tag>", kNoSingleText.c_str(), true},
    {"a processing instruction", "<Tag><?pi x?></Tag>", kNoSingleText.c_str(), true},
    {"a comment and then text", "<Tag><!--c-->a</Tag>", kNoSingleText.c_str(), true},
    {"text and then an element", "<Tag>a<b/></Tag>", kNoSingleText.c_str(), true},
    {"an element and then text", "<Tag><b/>a</Tag>", kNoSingleText.c_str(), true},
};

// Reads each row through tag(), the accessor that applies the text rule to the Tag child.
class ElementText : public testing::TestWithParam<TextCase> {};

TEST_P(ElementText, FollowsTheSingleTextNodeRule)
{
    const TextCase &c = GetParam();
    auto m = load(std::string("<Object>") + c.tagElement + "</Object>");
    const ObjectElement o(m->root());
    if (c.fails) {
        // If tag() returned normally, errorOf would give "", which differs from the expected
        // message, so a missing error fails as well.
        EXPECT_EQ(errorOf([&] { o.tag(); }), c.expected);
    } else {
        EXPECT_EQ(o.tag(), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ElementText, testing::ValuesIn(kTextCases),
                         [](const auto &info) { return test::caseName(info.param.name); });

// The message takes its name from the element being read, so it is not fixed to Tag.
TEST(MapBinding, ErrorNamesTheElementRead)
{
    auto m = load("<Object><Transformation><b/></Transformation></Object>");
    EXPECT_EQ(errorOf([&] { ObjectElement(m->root()).transformation(); }),
              "Element \"Transformation\" does not contain a single text node");
}

// The fallback depends on the first Tag alone. With an empty Tag, then "second", then a DSetJSON
// of "X", the result is "X": the second Tag is not consulted. The order of the children does not
// matter, and an absent Tag acts like an empty one.
TEST(MapBinding, TagFallsBackToDSetJSON)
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
        auto m = load(std::string("<Object>") + c.children + "</Object>");
        // Taken before the read, to show that falling back neither fills the empty Tag nor adds a
        // missing one.
        const std::string before = m->markup();
        EXPECT_EQ(ObjectElement(m->root()).tag(), c.expected) << c.children;
        EXPECT_EQ(m->markup(), before) << c.children;
    }
    // A Tag holding an element fails even when DSetJSON has text: the Tag read comes first.
    auto m = load("<Object><Tag><x/></Tag><DSetJSON>X</DSetJSON></Object>");
    EXPECT_EQ(errorOf([&] { ObjectElement(m->root()).tag(); }), kNoSingleText);
    // An empty Tag hands over to a DSetJSON holding an element, whose error names DSetJSON.
    auto d = load("<Object><Tag/><DSetJSON><x/></DSetJSON></Object>");
    EXPECT_EQ(errorOf([&] { ObjectElement(d->root()).tag(); }),
              "Element \"DSetJSON\" does not contain a single text node");
}

// A row with an error is compared by message only; its rootTitle is not read.
struct RootCase {
    const char *xml;
    const char *error;     // "" when it succeeds
    const char *rootTitle; // the root view's title
};

TEST(MapBinding, ConfigurationRoot)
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
        auto m = load(c.xml);
        if (*c.error) {
            EXPECT_EQ(errorOf([&] { configurationOf(m->doc); }), c.error) << c.xml;
            // There is no configuration to look at once the root was refused.
            continue;
        }
        const ConfigurationElement config = configurationOf(m->doc);
        EXPECT_EQ(config.rootView().title(), c.rootTitle) << c.xml;
    }
    // A map without a Container gives a null root view, whose title above reads as an empty
    // string.
    auto empty = load("<Configuration/>");
    EXPECT_TRUE(configurationOf(empty->doc.dom()).rootView().isNull());
    EXPECT_EQ(empty->markup(), "<Configuration/>") << "no Container is planted";
}

} // namespace
} // namespace mapanalyzer
