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
    MapDocument doc;
    pugi::xml_node root() const { return doc.dom().document_element(); }
    std::string markup() const
    {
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
    try {
        read();
    } catch (const MapError &e) {
        return e.what();
    }
    return "";
}

const std::string kNoSingleText = "Element \"Tag\" does not contain a single text node";

TEST(MapBinding, ReadingAbsentNodesCreatesNothing)
{
    auto m = load("<Object type=\"T\"><Notification rows=\"1\"/><Font/><Points/></Object>");
    const std::string before = m->markup();
    const ObjectElement o(m->root());

    EXPECT_EQ(o.GetId(), "");
    EXPECT_EQ(o.GetSubtype(), "");
    EXPECT_EQ(o.GetTag(), "");
    EXPECT_EQ(o.GetLabel(), "");
    EXPECT_EQ(o.GetAttachedView(), "");
    EXPECT_EQ(o.GetTransformation(), "");
    EXPECT_EQ(o.GetSoundFile(), "");
    EXPECT_TRUE(o.GetOrigin().isNull());
    EXPECT_TRUE(o.GetRect().isNull());
    EXPECT_TRUE(o.GetOrigin().isEmptyElement());
    EXPECT_EQ(o.GetObject_().count(), 0);
    EXPECT_EQ(o.GetFont().GetHeight(), "");
    EXPECT_EQ(o.GetFont().GetFaceName(), "");
    EXPECT_EQ(o.GetNotification().GetPen(), "");
    EXPECT_EQ(o.GetNotification().GetDelta1().GetX(), "");
    EXPECT_EQ(o.GetPoints().count(), 0);
    EXPECT_EQ(o.GetPen().GetColor(), "");
    // Failing reads create nothing either.
    EXPECT_NE(errorOf([&] { o.GetOrigin().GetX(); }), "");
    EXPECT_NE(errorOf([&] { o.GetSensorType(); }), "");
    EXPECT_NE(errorOf([&] { o.GetRadius().GetX(); }), "");

    EXPECT_EQ(m->markup(), before);
}

TEST(MapBinding, EmptyElementsAndTheirXmlText)
{
    auto m = load("<Object><Origin/><Rect x=\"1\" y=\"2\"/></Object>");
    const ObjectElement o(m->root());
    EXPECT_TRUE(o.GetOrigin().isEmptyElement());
    EXPECT_EQ(o.GetOrigin().xmlText(), "<Origin/>");
    EXPECT_FALSE(o.GetRect().isEmptyElement());
    EXPECT_EQ(o.GetRect().GetY(), 2.0);

    for (const char *origin : {"<Origin><!--moved--></Origin>", "<Origin>5</Origin>", "<Origin><![CDATA[]]></Origin>"}) {
        auto c = load(std::string("<Object>") + origin + "</Object>");
        const OriginElement o = ObjectElement(c->root()).GetOrigin();
        EXPECT_FALSE(o.isEmptyElement()) << origin;
        EXPECT_NE(o.xmlText(), "<Origin/>") << origin;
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
    auto m = load(std::string("<Object>") + c.tagElement + "</Object>");
    ObjectElement o(m->root());
    if (c.fails) {
        EXPECT_EQ(errorOf([&] { o.GetTag(); }), c.expected);
        EXPECT_EQ(errorOf([&] { o.SetTag("x"); }), c.expected) << "a setter checks the same rule";
    } else {
        EXPECT_EQ(o.GetTag(), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ElementText, testing::ValuesIn(kTextCases),
                         [](const auto &info) { return test::caseName(info.param.name); });

TEST(MapBinding, ErrorNamesTheElementRead)
{
    auto m = load("<Object><Label><b/></Label><Font><FaceName><x/></FaceName></Font></Object>");
    const ObjectElement o(m->root());
    EXPECT_EQ(errorOf([&] { o.GetLabel(); }), "Element \"Label\" does not contain a single text node");
    EXPECT_EQ(errorOf([&] { o.GetFont().GetFaceName(); }),
              "Element \"FaceName\" does not contain a single text node");
}

TEST(MapBinding, GetTagFallsBackToDSetJSON)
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
        const std::string before = m->markup();
        EXPECT_EQ(ObjectElement(m->root()).GetTag(), c.expected) << c.children;
        EXPECT_EQ(m->markup(), before) << c.children;
    }
    // A Tag holding an element fails even when DSetJSON has text: the Tag read comes first.
    auto m = load("<Object><Tag><x/></Tag><DSetJSON>X</DSetJSON></Object>");
    EXPECT_EQ(errorOf([&] { ObjectElement(m->root()).GetTag(); }), kNoSingleText);
    // An empty Tag hands over to a DSetJSON holding an element, whose error names DSetJSON.
    auto d = load("<Object><Tag/><DSetJSON><x/></DSetJSON></Object>");
    EXPECT_EQ(errorOf([&] { ObjectElement(d->root()).GetTag(); }),
              "Element \"DSetJSON\" does not contain a single text node");
}

TEST(MapBinding, IntegerGetters)
{
    const std::string nullError = "Could not convert variant of type (Null) into type (Integer)";
    const std::string stringError = "Could not convert variant of type (String) into type (Integer)";
    struct Case {
        const char *text; // nullptr: the node is absent
        std::int32_t value;
        std::string error;
    } cases[] = {
        {"700", 700, ""},
        {"-5", -5, ""},
        {"0", 0, ""},
        {"2147483647", 2147483647, ""},
        {"-2147483648", -2147483647 - 1, ""},
        {nullptr, 0, nullError},
        {"", 0, nullError},
        {"2147483648", 0, stringError},
        {"12.5", 0, stringError},
        {"12,5", 0, stringError},
        {"abc", 0, stringError},
        {"7x", 0, stringError},
    };
    for (const Case &c : cases) {
        const std::string value = c.text ? c.text : "";
        const std::string xy = c.text ? " x=\"" + value + "\" y=\"" + value + "\"" : "";
        const std::string rowsCols = c.text ? " rows=\"" + value + "\" cols=\"" + value + "\"" : "";
        const std::string child = c.text ? "<Weight>" + value + "</Weight>" : "";
        auto m = load("<Object><Point" + xy + "/><Font>" + child + "</Font><Notification" + rowsCols + "/></Object>");
        const ObjectElement o(m->root());
        const PointElement point(m->root().child("Point"));
        const std::string label = c.text ? c.text : "(absent)";
        if (c.error.empty()) {
            EXPECT_EQ(point.GetX(), c.value) << label;
            EXPECT_EQ(o.GetFont().GetWeight(), c.value) << label;
            EXPECT_EQ(o.GetNotification().GetRows(), c.value) << label;
        } else {
            EXPECT_EQ(errorOf([&] { point.GetY(); }), c.error) << label;
            EXPECT_EQ(errorOf([&] { o.GetFont().GetWeight(); }), c.error) << label;
            EXPECT_EQ(errorOf([&] { o.GetNotification().GetCols(); }), c.error) << label;
        }
    }
}

TEST(MapBinding, FloatGettersTakeCommaOrPoint)
{
    const std::string nullError = "Could not convert variant of type (Null) into type (Double)";
    struct Case {
        const char *text;
        double value;
        std::string error;
    } cases[] = {
        {"12,5", 12.5, ""},
        {"12.5", 12.5, ""},
        {"-3,25", -3.25, ""},
        {"40", 40, ""},
        {"", 0, nullError},
        {"1,2.5", 0, "'1.2.5' is not a valid floating point value"},
        {"1.234,5", 0, "'1.234.5' is not a valid floating point value"},
        {"1,,5", 0, "'1..5' is not a valid floating point value"},
        {"abc", 0, "'abc' is not a valid floating point value"},
    };
    for (const Case &c : cases) {
        auto m = load(std::string("<Object><Origin x=\"") + c.text + "\"/><Rect x=\"0\" y=\"0\" Width=\"" + c.text
                      + "\" Height=\"" + c.text + "\"/></Object>");
        const ObjectElement o(m->root());
        if (c.error.empty()) {
            EXPECT_EQ(o.GetOrigin().GetX(), c.value) << c.text;
            EXPECT_EQ(o.GetRect().GetWidth(), c.value) << c.text;
            EXPECT_EQ(o.GetRect().GetHeight(), c.value) << c.text;
        } else {
            EXPECT_EQ(errorOf([&] { o.GetOrigin().GetX(); }), c.error) << c.text;
            EXPECT_EQ(errorOf([&] { o.GetRect().GetHeight(); }), c.error) << c.text;
        }
    }
    auto m = load("<Object><Origin x=\"1\"/></Object>");
    EXPECT_EQ(errorOf([&] { ObjectElement(m->root()).GetOrigin().GetY(); }), nullError) << "absent attribute";
}

TEST(MapBinding, TextValuedNodesStayUnconverted)
{
    auto m = load("<Object><Font color=\"#FF\"><Height>-12</Height></Font>"
                  "<Notification><Pen width=\"3\" color=\"1\"/><Delta1 x=\"1,5\" y=\"abc\"/><Delta2 x=\"-\"/>"
                  "<Brush color=\"red\"/></Notification><Pen width=\"2\" color=\"blue\"/></Object>");
    const ObjectElement o(m->root());
    EXPECT_EQ(o.GetFont().GetHeight(), "-12");
    EXPECT_EQ(o.GetFont().GetColor(), "#FF");
    EXPECT_EQ(o.GetNotification().GetPen(), "") << "Pen under Notification is text; attributes do not count";
    EXPECT_EQ(o.GetNotification().GetDelta1().GetX(), "1,5");
    EXPECT_EQ(o.GetNotification().GetDelta1().GetY(), "abc");
    EXPECT_EQ(o.GetNotification().GetDelta2().GetX(), "-");
    EXPECT_EQ(o.GetNotification().GetBrush().GetColor(), "red");
    EXPECT_EQ(o.GetPen().GetWidth(), 2) << "Pen under Object is an element";
    EXPECT_EQ(o.GetPen().GetColor(), "blue");
}

TEST(MapBinding, ListsCountDirectChildrenOnly)
{
    auto m = load("<Container><Object id=\"a\"><Object id=\"a1\"/><Object id=\"a2\"/></Object>"
                  "<Grid/><Object id=\"b\"/><Container title=\"s\"><Object id=\"s1\"/></Container>"
                  "<Points><Point x=\"1\" y=\"2\"/><Other/><Point x=\"3\" y=\"4\"/></Points></Container>");
    const std::string before = m->markup();
    const ContainerElement c(m->root());
    ASSERT_EQ(c.GetObject_().count(), 2);
    EXPECT_EQ(c.GetObject_().GetItem(0).GetId(), "a");
    EXPECT_EQ(c.GetObject_().GetItem(1).GetId(), "b");
    EXPECT_EQ(c.GetObject_().GetItem(0).GetObject_().count(), 2);
    EXPECT_EQ(c.GetObject_().GetItem(0).GetObject_().GetItem(1).GetId(), "a2");
    EXPECT_EQ(c.GetContainer().count(), 1);
    EXPECT_EQ(c.GetContainer().GetItem(0).GetTitle(), "s");
    EXPECT_EQ(c.GetContainer().GetItem(0).GetContainer().count(), 0);

    const PointsElement points(m->root().child("Points"));
    ASSERT_EQ(points.count(), 2);
    EXPECT_EQ(points.GetItem(1).GetY(), 4);

    EXPECT_EQ(errorOf([&] { c.GetObject_().GetItem(2); }), "List index out of bounds (2)");
    EXPECT_EQ(errorOf([&] { c.GetObject_().GetItem(-1); }), "List index out of bounds (-1)");
    EXPECT_EQ(errorOf([&] { points.GetItem(5); }), "List index out of bounds (5)");
    EXPECT_EQ(m->markup(), before);
}

TEST(MapBinding, ListsFollowTheirElement)
{
    auto m = load("<Container><Grid/><Object id=\"a\"/></Container>");
    ContainerElement c(m->root());
    ObjectElementList objects = c.GetObject_();
    objects.AppendItem().SetId("b");
    EXPECT_EQ(c.GetObject_().count(), 2);
    objects.InsertItem(0).SetId("first");
    EXPECT_EQ(m->markup(), "<Container><Object id=\"first\"/><Grid/><Object id=\"a\"/><Object id=\"b\"/></Container>");
    EXPECT_EQ(objects.remove(objects.GetItem(1)), 1);
    objects.deleteAt(0);
    EXPECT_EQ(m->markup(), "<Container><Grid/><Object id=\"b\"/></Container>");
    objects.clear();
    EXPECT_EQ(objects.count(), 0);
    EXPECT_EQ(m->markup(), "<Container><Grid/></Container>");
}

TEST(MapBinding, SettersWriteAtOnce)
{
    auto m = load("<Object><Tag/></Object>");
    ObjectElement o(m->root());
    o.SetId("X1");
    o.SetTag("DA.A");
    o.SetLabel("Метка");
    o.SetPriority(-3);
    EXPECT_EQ(o.GetTag(), "DA.A");
    EXPECT_EQ(o.GetPriority(), -3);
    EXPECT_EQ(m->markup(), "<Object id=\"X1\"><Tag>DA.A</Tag><Label>Метка</Label><Priority>-3</Priority></Object>");

    auto t = load("<Object><Tag>old</Tag><Tag><![CDATA[cdata]]></Tag></Object>");
    ObjectElement replaced(t->root());
    replaced.SetTag("new");
    EXPECT_EQ(replaced.GetTag(), "new");
    EXPECT_EQ(t->markup(), "<Object><Tag>new</Tag><Tag><![CDATA[cdata]]></Tag></Object>");

    auto d = load("<Object><DSetJSON>J</DSetJSON></Object>");
    ObjectElement withJson(d->root());
    withJson.SetTag("T");
    EXPECT_EQ(d->markup(), "<Object><DSetJSON>J</DSetJSON><Tag>T</Tag></Object>") << "SetTag writes Tag only";

    auto r = load("<Rect/>");
    RectElement rect(r->root());
    rect.SetX(12.5);
    rect.SetWidth(3);
    EXPECT_EQ(rect.GetX(), 12.5);
    EXPECT_EQ(r->markup(), "<Rect x=\"12.5\" Width=\"3\"/>");
}

struct RootCase {
    const char *xml;
    const char *error;     // "" when it succeeds
    const char *rootTitle; // title reached through GetContainer
};

TEST(MapBinding, GetConfiguration)
{
    const RootCase cases[] = {
        {"<Configuration><Container title=\"first\"/><Container title=\"second\"/></Configuration>", "", "first"},
        {"<Configuration><Grid/><Container title=\"only\"/></Configuration>", "", "only"},
        {"<Configuration/>", "", ""},
        {"<configuration><Container/></configuration>", "Interface not supported", ""},
        {"<CONFIGURATION/>", "Interface not supported", ""},
        {"<Map><Configuration/></Map>", "Interface not supported", ""},
    };
    for (const RootCase &c : cases) {
        auto m = load(c.xml);
        if (*c.error) {
            EXPECT_EQ(errorOf([&] { GetConfiguration(m->doc.dom()); }), c.error) << c.xml;
            continue;
        }
        const ConfigurationElement config = GetConfiguration(m->doc.dom());
        EXPECT_EQ(config.GetContainer().GetTitle(), c.rootTitle) << c.xml;
    }
    auto empty = load("<Configuration/>");
    EXPECT_TRUE(GetConfiguration(empty->doc.dom()).GetContainer().isNull());
    EXPECT_EQ(empty->markup(), "<Configuration/>") << "no Container is planted";
}

} // namespace
} // namespace mapanalyzer
