/*
 * Checks what walkMap makes of small XML maps: the view list with full names, the records grouped
 * by type, the indented log, and the words and place of errors. XML strings go through walk(),
 * which reads the outline, walks it and keeps the results together in a Walked; the tests then
 * look records up by group and position. Failing maps go through walkError, or through
 * wordsAfterPlace when the line and column do not matter. Records refer to their texts by id, so
 * they can be read only together with the registry of the same walk.
 */
#include "analysis/MapWalker.h"
#include "map/MapOutline.h"
#include "map/MapError.h"
#include "repair/ByteCuts.h"
#include "map/ElementRemoval.h"
#include "support/RepairFixtures.h"
#include "support/TestMaps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace mapanalyzer {
namespace {

using namespace test;
using Strings = std::vector<std::string>;

// A map loaded and walked, with everything the walk filled.
struct Walked {
    // Taken from the outline, not from the walk: the removals that the repair test hands to
    // cutRemovals.
    OutlineCleanup cleanup;
    ObjectRegistry registry;
    ViewList views;
    HiddenLog log;
    // The number of references the walk counted, which can be lower than the number of removals:
    // an AttachedView removed without an Attached is not counted.
    std::uint32_t faultyReferenceCount = 0;

    // Drops the first log line, so the expected lists start with the root view's line. The log
    // must hold at least one line, since begin() + 1 is past the end of an empty one.
    Strings logAfterStart() const { return Strings(log.lines().begin() + 1, log.lines().end()); }
    // Finds a record by its group, numbered in the order the types were first met, and by its
    // position among that group's records.
    const ObjectRecord &record(std::size_t group, std::size_t index) const
    {
        // A group lists ids of records, which rec() resolves. The checked at() makes a wrong index
        // throw instead of reading outside the list.
        return registry.rec(registry.groups().at(group).records.at(index));
    }
    // Resolves the record's tag ids to strings, so that a test can compare them with a plain list.
    Strings tags(const ObjectRecord &r) const
    {
        Strings out;
        for (TextId t : registry.tags(r))
            out.emplace_back(registry.text(t));
        return out;
    }
};

std::unique_ptr<Walked> walk(const std::string &xml)
{
    // Created before the walk, because the walk writes its lines straight into this object's log.
    auto w = std::make_unique<Walked>();
    MapOutline outline = readMapOutline(QByteArray::fromStdString(xml));
    MapWalk walked = walkMap(outline, w->log);
    // Moved out only after walkMap has returned, so the walk still gets the outline whole.
    w->cleanup = std::move(outline.cleanup);
    w->registry = std::move(walked.registry);
    w->views = std::move(walked.views);
    w->faultyReferenceCount = static_cast<std::uint32_t>(walked.countedReferences().size());
    return w;
}

// Gives the message of the MapError raised by reading or walking the map, or "" when there was
// none. Any other exception passes through and fails the test.
std::string walkError(const std::string &xml)
{
    try {
        walk(xml);
    } catch (const MapError &e) {
        return e.what();
    }
    return "";
}

// The walk's error after the place that leads it; "unplaced: ..." when none does.
std::string wordsAfterPlace(const std::string &xml)
{
    // Kept in a named variable because the match below points into this string; it has to live
    // until the suffix has been copied into the result.
    const std::string error = walkError(xml);
    // Line and column both start at 1, so a place with a 0 or a leading zero does not match and is
    // reported as unplaced.
    static const std::regex place("^line [1-9][0-9]*, column [1-9][0-9]*: ");
    std::smatch lead;
    if (!std::regex_search(error, lead, place))
        return "unplaced: " + error;
    return lead.suffix();
}

// The log indents by four spaces a level, but the root shares the indent of its direct sub-views:
// root 4, "Этаж 1" 4, "Щит 2" 8. Views are logged in document order, a sub-view right after its
// parent and before the parent's next sibling.
TEST(MapWalker, FullNamesAndLogLines)
{
    const auto w = walk(mapXml(object({.tag = "A"})
                                   + view("Этаж 1", "F1",
                                          object({.tag = "B"}) + view("Щит 2", "S2", object({.tag = "C"})))
                                   + view("Этаж 2", "F2", ""),
                               "Объект", "ROOT"));
    EXPECT_EQ(w->logAfterStart(), (Strings{"    Объект", "    Объект : Этаж 1", "        Объект : Этаж 1 : Щит 2",
                                           "    Объект : Этаж 2"}));
    ASSERT_EQ(w->views.size(), 4u);
    // The root comes first in the view list. Its full name is its title alone, with no separator
    // in front.
    const ViewRecord &root = w->views.at(0);
    EXPECT_EQ(root.fullName, "Объект");
    EXPECT_EQ(root.name, "Объект");
    EXPECT_EQ(root.id, "ROOT");
    ASSERT_EQ(root.subViews.size(), 2u);
    // subViews holds positions in the view list, so a sub-view is looked up there.
    const ViewRecord &floor1 = w->views.at(root.subViews[0]);
    EXPECT_EQ(floor1.fullName, "Объект : Этаж 1");
    EXPECT_EQ(floor1.name, "Этаж 1");
    EXPECT_EQ(floor1.id, "F1");
    ASSERT_EQ(floor1.subViews.size(), 1u);
    EXPECT_EQ(w->views.at(floor1.subViews[0]).fullName, "Объект : Этаж 1 : Щит 2");
    EXPECT_EQ(w->views.at(root.subViews[1]).name, "Этаж 2");
    // The view's own objects come before those of its sub-views.
    EXPECT_EQ(viewsOfGroup(w->registry), (Strings{"Объект", "Объект : Этаж 1", "Объект : Этаж 1 : Щит 2"}));
}

// The separator is added even after an empty title: "" and "Этаж 1" give " : Этаж 1". In the log
// that makes five spaces before the colon, four of indent and one of the separator.
TEST(MapWalker, EmptyRootTitle)
{
    const auto w = walk(mapXml(object({}) + view("Этаж 1", "F1", object({})), ""));
    EXPECT_EQ(w->views.at(0).fullName, "");
    EXPECT_EQ(w->views.at(1).fullName, " : Этаж 1");
    EXPECT_EQ(viewsOfGroup(w->registry), (Strings{"", " : Этаж 1"}));
    EXPECT_EQ(w->logAfterStart(), (Strings{"    ", "     : Этаж 1"}));
}

// A view without objects still gets its entry in the view list, while the registry stays without
// groups.
TEST(MapWalker, RootWithoutViewsOrObjects)
{
    const auto w = walk(mapXml(""));
    EXPECT_EQ(w->views.size(), 1u);
    EXPECT_TRUE(w->registry.groups().empty());
    EXPECT_EQ(w->registry.recordCount(), 0u);
}

// The root view exists even when the map has no Container, so views.at(0) can be read after any
// successful walk of such a map.
TEST(MapWalker, ConfigurationWithoutContainerIsOneEmptyRootView)
{
    const auto w = walk("<Configuration/>");
    ASSERT_EQ(w->views.size(), 1u);
    EXPECT_EQ(w->views.at(0).name, "");
    EXPECT_EQ(w->views.at(0).id, "");
    EXPECT_TRUE(w->views.at(0).subViews.empty());
    EXPECT_TRUE(w->registry.groups().empty());
}

TEST(MapWalker, GroupsByTypeInFirstMetOrder)
{
    // The same GUID as kDoor in small letters; its object has to join the group that kDoor opened,
    // not start a fourth one.
    const std::string lowerDoor = "9e8ae376-3fb7-489b-b82c-3ccf659bd11c";
    const auto w = walk(mapXml(object({.type = kDoor, .tag = "A"}) + object({.type = kLamp, .tag = "B"})
                               + view("V2", "2", object({.type = lowerDoor, .tag = "C"}) + object({.type = kStatus}))));
    // Four objects make three groups: Door, Lamp and Status, in the order first met. The second
    // door object does not move its group.
    ASSERT_EQ(w->registry.groups().size(), 3u);
    EXPECT_EQ(w->registry.groups()[0].type, typeGuid(kDoor));
    EXPECT_EQ(w->registry.groups()[1].type, typeGuid(kLamp));
    EXPECT_EQ(w->registry.groups()[2].type, typeGuid(kStatus));
    EXPECT_EQ(viewsOfGroup(w->registry, 0), (Strings{"Root", "Root : V2"})) << "letter case of the type is ignored";
    // The view keeps the type as the GUID it names.
    EXPECT_EQ(w->views.at(1).objectTypes, (std::vector<Guid>{typeGuid(kDoor), typeGuid(kStatus)}));
}

// Fractions are cut towards zero, not rounded or floored: 12.7 gives 12, -3.9 gives -3 and -0,5
// gives 0. Comma and point both serve as the decimal sign. A Rect wins over an Origin whichever
// stands first, but an empty element of either kind counts as absent, and with neither the
// position is 0, 0.
TEST(MapWalker, PositionFromRectOrOrigin)
{
    struct Case {
        const char *children;
        int x, y;
    } cases[] = {
        {"<Origin x=\"12.7\" y=\"-3.9\"/>", 12, -3},
        {"<Origin x=\"100,4\" y=\"-0,5\"/>", 100, 0},
        {"<Origin x=\"1\" y=\"2\"/><Rect x=\"30\" y=\"40\" Width=\"1\" Height=\"1\"/>", 30, 40},
        {"<Rect x=\"30\" y=\"40\"/><Origin x=\"1\" y=\"2\"/>", 30, 40},
        {"<Origin/><Rect x=\"5\" y=\"6\"/>", 5, 6},
        {"<Origin x=\"7\" y=\"8\"/><Rect/>", 7, 8},
        {"<Origin/>", 0, 0},
        {"", 0, 0},
    };
    for (const Case &c : cases) {
        const auto w = walk(mapXml(object({.extra = c.children})));
        EXPECT_EQ(w->record(0, 0).x, c.x) << c.children;
        EXPECT_EQ(w->record(0, 0).y, c.y) << c.children;
    }
}

// Once an Origin or Rect counts as present, both x and y must be numbers. A missing and an empty
// attribute give the same Null error. An Origin holding just a comment or a text is present, so it
// fails here, where a bare <Origin/> would give 0, 0. The value 9e99 is well formed and fits a
// double, yet is refused like a malformed one; no int position could hold it.
TEST(MapWalker, BadPositionsFail)
{
    const std::string nullDouble = "Could not convert variant of type (Null) into type (Double)";
    struct Case {
        const char *children;
        std::string error;
    } cases[] = {
        {"<Origin x=\"1\"/>", nullDouble},
        {"<Origin x=\"\" y=\"1\"/>", nullDouble},
        {"<Origin><!--only a comment--></Origin>", nullDouble},
        {"<Origin>12</Origin>", nullDouble},
        {"<Rect Width=\"3\"/>", nullDouble},
        {"<Origin x=\"1,2.5\" y=\"0\"/>", "'1,2.5' is not a valid floating point value"},
        {"<Rect x=\"3\" y=\"abc\"/>", "'abc' is not a valid floating point value"},
        {"<Origin x=\"9e99\" y=\"0\"/>", "'9e99' is not a valid floating point value"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(wordsAfterPlace(mapXml(object({.extra = c.children}))), c.error) << c.children;
}

// An ordinary primitive has exactly one tag entry, an empty one when it has no tag text. A GUID in
// braces at the start of the tag is shortened to {...}, and a tag already written that way stays
// as it is.
TEST(MapWalker, TagEntriesOfOrdinaryAndSubtypedPrimitives)
{
    const std::string lowerSubtyped = "816730f1-500d-4005-99ed-137c51b56726";
    // The subtype given to the last object. Its text holds name and value pairs, "|:|" between
    // name and value and "|,|" between pairs.
    const std::string ruleOneSubtype = "A967DC83-AB0A-4356-ADC7-57B62EE8E696";
    const auto w = walk(mapXml(
        object({.tag = "DA.Насос1.Работа"}) + object({.extra = "<Tag/><DSetJSON>X</DSetJSON>"}) + object({})
        + object({.tag = "{188D08EC-72CB-425B-8EA8-EE2308736440}.DA.Pump1"}) + object({.tag = "{...}.DA.Pump2"})
        + object({.type = lowerSubtyped, .tag = "Tag1|:|A|,|Tag2|:|B"})
        + object({.type = kSubtyped, .subtype = ruleOneSubtype, .extra = "<DSetJSON>Tag1|:|A|,|TagPGU|:|C</DSetJSON>"})));
    ASSERT_EQ(w->registry.groups().size(), 3u);
    EXPECT_EQ(w->tags(w->record(0, 0)), (Strings{"DA.Насос1.Работа"}));
    EXPECT_EQ(w->tags(w->record(0, 1)), (Strings{"X"}));
    EXPECT_EQ(w->tags(w->record(0, 2)), (Strings{""}));
    EXPECT_EQ(w->tags(w->record(0, 3)), (Strings{"{...}.DA.Pump1"}));
    EXPECT_EQ(w->tags(w->record(0, 4)), (Strings{"{...}.DA.Pump2"}));
    // A lower-case type is not the subtyped kind: one entry, the whole text, under the kind's GUID.
    EXPECT_EQ(w->registry.groups()[1].type, typeGuid(kSubtyped));
    EXPECT_EQ(w->tags(w->record(1, 0)), (Strings{"Tag1|:|A|,|Tag2|:|B"}));
    // The subtyped kind registers under its subtype.
    EXPECT_EQ(w->registry.groups()[2].type, typeGuid(ruleOneSubtype));
    // Tag1 gives "A" as the first of three entries. The other two stay empty, and the "C" of
    // TagPGU is not among them.
    EXPECT_EQ(w->tags(w->record(2, 0)), (Strings{"A", "", ""}));
    // The view notes the subtype's GUID too, the same key the registry groups by, not the GUID of
    // the subtyped kind.
    EXPECT_EQ(w->views.at(0).objectTypes.back(), typeGuid(ruleOneSubtype));
}

// The second object is written by hand without an id attribute, which has to read as an empty id
// instead of failing.
TEST(MapWalker, IdentifierAndTransformationOfTopLevelObjects)
{
    const auto w = walk(mapXml(object({.id = "ID-1", .extra = "<Transformation>Rotate(90)</Transformation>"})
                               + "<Object type=\"" + kDoor + "\"/>"));
    EXPECT_EQ(w->registry.text(w->record(0, 0).id), "ID-1");
    EXPECT_EQ(w->registry.text(w->record(0, 0).transformation), "") << "its own Transformation is not stored";
    EXPECT_EQ(w->registry.text(w->record(0, 1).id), "");
}

// A nested object is recorded with the full name of the view around its outermost object and with
// the Transformation of its direct parent, which is why "deepest" gets T2 and not T1.
TEST(MapWalker, NestedObjectsTakeTheOuterViewAndTheParentsTransformation)
{
    const std::string inner = object({.type = kLamp, .tag = "inner", .extra = "<Transformation>T2</Transformation>"
                                                                           + object({.type = kStatus, .tag = "deepest"})});
    const std::string outer = object({.tag = "outer", .extra = "<Transformation>T1</Transformation>" + inner
                                                                + object({.type = kLamp, .tag = "second"})});
    const auto w = walk(mapXml(view("V", "v", outer + object({.tag = "next"}))));
    // Registration order: each object before its nested ones, in document order.
    EXPECT_EQ(viewsOfGroup(w->registry, 0), (Strings{"Root : V", "Root : V"}));
    EXPECT_EQ(w->tags(w->record(0, 1)), (Strings{"next"}));
    // Group 1 is the lamps: "inner" is met before the status object nested in it, so the lamp type
    // opens its group first.
    const ObjectRecord &innerRec = w->record(1, 0);
    EXPECT_EQ(w->tags(innerRec), (Strings{"inner"}));
    EXPECT_EQ(w->registry.text(innerRec.view), "Root : V");
    EXPECT_EQ(w->registry.text(innerRec.transformation), "T1");
    EXPECT_EQ(w->registry.text(w->record(1, 1).transformation), "T1");
    EXPECT_EQ(w->tags(w->record(1, 1)), (Strings{"second"}));
    EXPECT_EQ(w->registry.text(w->record(2, 0).transformation), "T2");
    EXPECT_EQ(w->registry.text(w->record(2, 0).view), "Root : V");
    // One entry for each object, repeated types included, in the order of registration: outer,
    // inner, deepest, second, next.
    EXPECT_EQ(w->views.at(1).objectTypes, (std::vector<Guid>{typeGuid(kDoor), typeGuid(kLamp), typeGuid(kStatus),
                                                          typeGuid(kLamp), typeGuid(kDoor)}));
}

// For kAttachedKind the first Attached and the first AttachedView are removed and later ones stay;
// other kinds keep theirs. The count follows Attached: removing it together with an AttachedView
// counts once, and removing an AttachedView alone counts as 0.
TEST(MapWalker, FaultyViewReferencesAreFoundAndRemovedByTheRepair)
{
    struct Case {
        const char *type;
        const char *children;
        const char *remaining; // the object's children after the repair
        std::uint32_t counted;
    } cases[] = {
        {kAttachedKind, "<Attached>1</Attached><Attached>2</Attached>", "<Attached>2</Attached>", 1},
        {kAttachedKind, "<AttachedView>v</AttachedView><Label>L</Label>", "<Label>L</Label>", 0},
        {kAttachedKind, "<Attached>1</Attached><AttachedView>a</AttachedView><AttachedView>b</AttachedView>",
         "<AttachedView>b</AttachedView>", 1},
        {kAttachedKind, "<Label>L</Label>", "<Label>L</Label>", 0},
        {kDoor, "<Attached>1</Attached><AttachedView>v</AttachedView>", "<Attached>1</Attached><AttachedView>v</AttachedView>", 0},
    };
    for (const Case &c : cases) {
        const std::string xml = std::string("<Configuration><Container><Object type=\"") + c.type + "\">"
            + c.children + "</Object></Container></Configuration>";
        const auto w = walk(xml);
        // The cuts are made in the same text the outline was read from, since the removals
        // describe places in it. The whole result is compared, so a cut one byte too long or too
        // short shows.
        const QByteArray repaired = cutRemovals(QByteArray::fromStdString(xml), "UTF-8", w->cleanup.removals);
        EXPECT_EQ(repaired.toStdString(), std::string("<Configuration><Container><Object type=\"") + c.type + "\">"
                                   + c.remaining + "</Object></Container></Configuration>")
            << c.children;
        EXPECT_EQ(w->faultyReferenceCount, c.counted) << c.children;
    }
    // Nested primitives are repaired and counted too.
    const auto nested = walk(mapXml(object({.extra = object({.type = kAttachedKind, .extra = "<Attached/>"})})
                                    + object({.type = kAttachedKind, .extra = "<Attached/>"})));
    // One for the primitive nested in an ordinary object and one for the primitive at the top
    // level.
    EXPECT_EQ(nested->faultyReferenceCount, 2u);
}

// An object adds an entry when it has a Notification, with an empty string if no view is linked;
// an AttachedView alone adds nothing. The kAttachedKind object also gives "", because its first
// AttachedView is passed over as one the repair removes. So the third object and the outer one of
// the last pair leave no entry.
TEST(MapWalker, NotificationRecordsTheViewReference)
{
    const auto w = walk(mapXml(object({.extra = "<Notification/><AttachedView>F1</AttachedView>"})
                               + object({.extra = "<Notification rows=\"1\"/>"})
                               + object({.extra = "<AttachedView>no-notification</AttachedView>"})
                               + object({.type = kAttachedKind,
                                         .extra = "<Notification/><AttachedView>removed first</AttachedView>"})
                               + object({.extra = object({.extra = "<Notification/><AttachedView>F1</AttachedView>"})})));
    EXPECT_EQ(w->views.at(0).linkedViews, (Strings{"F1", "", "", "F1"}));
}

// The message puts braces around the value as written, so a type that already has braces is
// refused and shown with two pairs. The value is not trimmed. Length alone is not enough: the case
// without the first hyphen still has 36 characters and fails. The subtyped kind without a subtype
// fails on the empty subtype, although its type is valid.
TEST(MapWalker, BadTypeKeysFail)
{
    struct Case {
        std::string object;
        std::string error;
    } cases[] = {
        {"<Object type=\"XYZ\"/>", "'{XYZ}' is not a valid GUID value"},
        {"<Object/>", "'{}' is not a valid GUID value"},
        {"<Object type=\"" + std::string(kSubtyped) + "\"/>", "'{}' is not a valid GUID value"},
        {"<Object type=\"{" + std::string(kDoor) + "}\"/>", "'{{" + std::string(kDoor) + "}}' is not a valid GUID value"},
        {"<Object type=\"9E8AE376-3FB7-489B-B82C-3CCF659BD11\"/>",
         "'{9E8AE376-3FB7-489B-B82C-3CCF659BD11}' is not a valid GUID value"},
        {"<Object type=\"9E8AE376-3FB7-489B-B82C-3CCF659BD11G\"/>",
         "'{9E8AE376-3FB7-489B-B82C-3CCF659BD11G}' is not a valid GUID value"},
        {"<Object type=\"9E8AE3763FB7-489B-B82C-3CCF659BD11C0\"/>",
         "'{9E8AE3763FB7-489B-B82C-3CCF659BD11C0}' is not a valid GUID value"},
        {"<Object type=\" 9E8AE376-3FB7-489B-B82C-3CCF659BD11C\"/>",
         "'{ 9E8AE376-3FB7-489B-B82C-3CCF659BD11C}' is not a valid GUID value"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(wordsAfterPlace(mapXml(c.object)), c.error) << c.object;
    // Here the type is valid, so the walk gets as far as reading the tag and fails there.
    EXPECT_EQ(wordsAfterPlace(mapXml(object({.extra = "<Tag><b/></Tag>"}))),
              "Element \"Tag\" does not contain a single text node");
}

// Builds depth views inside the root, so depth + 1 in all, with one object in the innermost.
std::string nestedViews(std::size_t depth)
{
    std::string xml = "<Configuration><Container title=\"root\">";
    for (std::size_t i = 0; i < depth; ++i)
        xml += "<Container title=\"v\">";
    xml += object({});
    for (std::size_t i = 0; i < depth; ++i)
        xml += "</Container>";
    return xml + "</Container></Configuration>";
}

TEST(MapWalker, DeepViewsWalkUpToTheLimitAndFailBeyondIt)
{
    // The root counts as a level, so kMaxViewDepth - 1 views inside it reach the limit exactly.
    const auto ok = walk(nestedViews(kMaxViewDepth - 1));
    EXPECT_EQ(ok->views.size(), kMaxViewDepth);
    const std::string &deepestLog = ok->log.lines().back();
    // The first non-blank stands at the width of the indent: four spaces for each level below the
    // root.
    EXPECT_EQ(deepestLog.find_first_not_of(' '), 4 * (kMaxViewDepth - 1));
    EXPECT_EQ(ok->registry.recordCount(), 1u);

    // The view past the limit is named: all stand on line 1, each start tag 21 characters long.
    const std::size_t column = std::strlen("<Configuration><Container title=\"root\">") + 1 + 21 * (kMaxViewDepth - 1);
    // With the limit at 1000, the root's start tag ends at column 39 and 999 nested views of 21
    // characters follow. The first one refused therefore starts at 39 + 1 + 20979 = 21019, however
    // many more views lie inside it.
    EXPECT_EQ(walkError(nestedViews(20000)),
              "line 1, column " + std::to_string(column) + ": views are nested more than 1000 levels deep");
}

// Each error of the walk leads with the line and column of the attribute or element it comes
// from, then the words it always had, the value as the map holds it.
TEST(MapWalker, EveryErrorNamesItsPlace)
{
    // Made a std::string so that string literals can be joined to it with +.
    const std::string door = kDoor;
    // A bad value is placed at the start of its attribute's name, a missing attribute or a bad
    // text at the element's start tag. In the Cyrillic case the tab and the letter "Ж" take one
    // column each: name starts at 10 and fills 8 columns, a space follows, and x stands at 19.
    const struct {
        const char *what;
        std::string objects; // from line 3 on
        const char *error;
    } cases[] = {
        {"a type not a GUID", "  <Object id=\"a\" type=\"not-a-guid\"/>",
         "line 3, column 18: '{not-a-guid}' is not a valid GUID value"},
        {"a subtype not a GUID", "  <Object type=\"" + std::string(kSubtyped) + "\"\n     subtype='zz'/>",
         "line 4, column 6: '{zz}' is not a valid GUID value"},
        {"no type at all: the element", "  <Object id=\"a\"/>", "line 3, column 3: '{}' is not a valid GUID value"},
        {"a number with a comma, after a Cyrillic letter",
         "  <Object type=\"" + door + "\">\n\t<Origin name=\"Ж\" x=\"1,5.2\" y=\"0\"/></Object>",
         "line 4, column 19: '1,5.2' is not a valid floating point value"},
        {"a number on the start tag's next line", "  <Object type=\"" + door + "\"><Rect\n   x=\"0\" y = 'abc'/></Object>",
         "line 4, column 10: 'abc' is not a valid floating point value"},
        {"an empty number", "  <Object type=\"" + door + "\">\n  <Origin y=\"1\" x=\"\"/></Object>",
         "line 4, column 17: Could not convert variant of type (Null) into type (Double)"},
        {"a missing number: the element", "  <Object type=\"" + door + "\">\n  <Rect x=\"1\"/></Object>",
         "line 4, column 3: Could not convert variant of type (Null) into type (Double)"},
        {"an Origin holding a text", "  <Object type=\"" + door + "\">\n  <Origin>12</Origin></Object>",
         "line 4, column 3: Could not convert variant of type (Null) into type (Double)"},
        {"a comment in a Tag", "  <Object type=\"" + door + "\">\n    <Tag>DA.X<!--old--></Tag></Object>",
         "line 4, column 5: Element \"Tag\" does not contain a single text node"},
        {"text and CDATA in a Tag", "  <Object type=\"" + door + "\"><Tag>DA.<![CDATA[X]]></Tag></Object>",
         "line 3, column 55: Element \"Tag\" does not contain a single text node"},
        {"the DSetJSON read for an empty Tag", "  <Object type=\"" + door + "\"><Tag/>\n<DSetJSON><j/></DSetJSON></Object>",
         "line 4, column 1: Element \"DSetJSON\" does not contain a single text node"},
        {"an AttachedView", "  <Object type=\"" + door + "\">\n <AttachedView>V<b/></AttachedView></Object>",
         "line 4, column 2: Element \"AttachedView\" does not contain a single text node"},
        {"a nested object", "  <Object type=\"" + door + "\">\n    <Object type=\"" + door + "\" id=\"n\">\n"
         "      <Origin x=\"-\" y=\"0\"/></Object></Object>",
         "line 5, column 15: '-' is not a valid floating point value"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string xml = "<Configuration>\n<Container title=\"R\">\n" + c.objects + "\n</Container>\n</Configuration>\n";
        EXPECT_EQ(walkError(xml), c.error) << xml;
    }
}

// Places are counted in characters whatever the encoding, the byte order mark not counted, on
// the first line as on the others.
TEST(MapWalker, PlacesOfErrorsInEveryEncoding)
{
    const std::string door = kDoor;
    // The bodies leave the Object open; the closing tags are added when the text is put together.
    const struct {
        const char *what;
        std::string body; // after the declaration, on its line
        std::uint32_t line;
        std::size_t column; // on the first line, from the body's start
        const char *words;
    } cases[] = {
        {"a Tag on the first line", "<Configuration><Container><Object type=\"" + door + "\"><Tag>a<!--c--></Tag>", 1, 79,
         "Element \"Tag\" does not contain a single text node"},
        {"a type after Cyrillic letters", "<Configuration><Container><Object id=\"Щит\" type=\"Ж\">", 1, 44,
         "'{Ж}' is not a valid GUID value"},
        {"a number on the next line",
         "<Configuration><Container><Object type=\"" + door + "\">\n<Origin id=\"Ёж\" x=\"1\" y=\"я\"/>", 2, 23,
         "'я' is not a valid floating point value"},
    };
    // Both UTF-16 forms declare plain UTF-16, so the byte order mark is what tells them apart.
    const struct {
        const char *codec;
        bool byteOrderMark;
        const char *declared;
    } encodings[] = {
        {"UTF-8", false, "UTF-8"}, {"UTF-8", true, "UTF-8"}, {"UTF-16LE", true, "UTF-16"},
        {"UTF-16BE", true, "UTF-16"}, {"windows-1251", false, "windows-1251"},
    };
    for (const auto &c : cases)
        for (const auto &e : encodings) {
            SCOPED_TRACE(std::string(c.what) + " in " + e.codec + (e.byteOrderMark ? " with a byte order mark" : ""));
            const std::string declaration = "<?xml version=\"1.0\" encoding=\"" + std::string(e.declared) + "\"?>";
            const std::string text = declaration + c.body + "</Object></Container></Configuration>";
            // On the first line the declaration shifts the column, and its length changes with the
            // encoding's name: 38 characters for UTF-8 put the Tag at 38 + 79 = 117, and 45 for
            // windows-1251 put it at 124. It is plain ASCII, so its size in bytes is its length in
            // characters. Later lines are not shifted.
            const std::size_t column = c.line == 1 ? declaration.size() + c.column : c.column;
            // Stays empty when nothing is thrown, so a map that wrongly passes fails the
            // comparison below.
            std::string error;
            try {
                HiddenLog log;
                walkMap(readMapOutline(encodeAs(e.codec, text, e.byteOrderMark)), log);
            } catch (const MapError &failure) {
                error = failure.what();
            }
            EXPECT_EQ(error, "line " + std::to_string(c.line) + ", column " + std::to_string(column) + ": " + c.words);
        }
}

// An element from an entity's text has no start tag of its own: its error names the reference.
TEST(MapWalker, AnErrorFromAnEntityNamesTheReference)
{
    EXPECT_EQ(walkError("<!DOCTYPE Configuration [<!ENTITY o \"<Object type='q'/>\">]>\n<Configuration>"
                        "<Container>\n  &o;</Container></Configuration>"),
              "line 3, column 3: '{q}' is not a valid GUID value");
}

TEST(MapWalker, ObjectsNestedVeryDeepDoNotOverflowTheStack)
{
    constexpr int kDepth = 100000;
    std::string xml = "<Configuration><Container title=\"root\">";
    xml.reserve(static_cast<std::size_t>(kDepth) * 80);
    for (int i = 0; i < kDepth; ++i)
        xml += "<Object type=\"" + std::string(kDoor) + "\"><Transformation>t" + std::to_string(i) + "</Transformation>";
    for (int i = 0; i < kDepth; ++i)
        xml += "</Object>";
    xml += "</Container></Configuration>";
    const auto w = walk(xml);
    ASSERT_EQ(w->registry.recordCount(), static_cast<std::size_t>(kDepth));
    // Records follow the nesting, so the last one is the innermost object. It carries its parent's
    // text: object 99999 gets "t99998".
    EXPECT_EQ(w->registry.text(w->record(0, kDepth - 1).transformation), "t" + std::to_string(kDepth - 2));
}

} // namespace
} // namespace mapanalyzer
