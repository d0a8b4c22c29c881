// Two small maps compared: each kind of change alone, repeated and missing ids, views renamed
// and moved, findings fixed and new, and one map written two ways (no change at all).
#include "support/RepairFixtures.h"
#include "support/TestMaps.h"

#include "analysis/MapComparison.h"
#include "output/DiffJsonReport.h"
#include "session/AnalysisSession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace mapanalyzer {
namespace {

using namespace test;
using Strings = std::vector<std::string>;

// Takes the bytes through a whole session by way of a real file, so reading, decoding and parsing
// are part of what the tests below compare. The caller owns the directory, which must outlive the
// call.
RunResult analyse(const QTemporaryDir &dir, const std::string &name, const QByteArray &bytes)
{
    AnalysisSession session(RunOptions{.writeRepairs = false});
    // The size is passed explicitly because UTF-16 text holds zero bytes; a view built from the
    // pointer alone would end at the first of them.
    RunResult result = session.run(writeFile(dir, name, std::string_view(bytes.constData(), bytes.size())));
    EXPECT_TRUE(result.completed()) << result.error;
    return result;
}

// The two maps need different file names, since they share one temporary directory. Both results
// stay alive until compareMaps has returned.
MapComparison compare(const QByteArray &older, const QByteArray &newer)
{
    QTemporaryDir dir;
    const RunResult was = analyse(dir, "old.conf", older);
    const RunResult is = analyse(dir, "new.conf", newer);
    // The older map goes first; swapped, an added primitive would come out as removed.
    return compareMaps({*was.snapshot, was.findings}, {*is.snapshot, is.findings});
}

// For maps written as UTF-8 literals. The bytes pass through unchanged, so a map in another
// encoding has to use the QByteArray overload.
MapComparison compare(const std::string &older, const std::string &newer)
{
    return compare(QByteArray::fromStdString(older), QByteArray::fromStdString(newer));
}

// The comparison as mapcheck diff's JSON gives it, read back as data.
QJsonObject asJson(const MapComparison &diff)
{
    // Going through the JSON writer lets the table check the words and fields it puts out as well
    // as the comparison itself.
    std::ostringstream out;
    writeDiffJson(out, diff, "old.conf", "new.conf", {});
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(out.str()), &error);
    // Text that fails to parse gives an empty object, whose lists are empty too. Without this
    // check the "unchanged" case would pass on broken output.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return json.object();
}

// Joins the kinds in the order of the array, so ["moved","rebound"] gives "moved,rebound". A value
// that is not an array gives an empty string.
std::string kindsOf(const QJsonValue &changes)
{
    std::string kinds;
    for (const QJsonValue &kind : changes.toArray())
        kinds += (kinds.empty() ? "" : ",") + kind.toString().toStdString();
    return kinds;
}

// Gives an empty string for a missing or null value, which the line builders below rely on.
std::string text(const QJsonValue &value) { return value.toString().toStdString(); }

// "VIEW: KIND,KIND ID" per changed primitive; the id is the new map's, else the old one's.
Strings primitiveLines(const QJsonObject &diff)
{
    Strings lines;
    for (const QJsonValue &c : diff["primitives"].toArray()) {
        // A removed primitive has no object under "new", so its id comes from the old side, as in
        // "Root: removed B".
        const QJsonValue side = c["new"].isObject() ? c["new"] : c["old"];
        lines.push_back(text(c["view"]) + ": " + kindsOf(c["changes"]) + " " + text(side["objectId"]));
    }
    return lines;
}

// "KIND,KIND OLD -> NEW" per changed view.
Strings viewLines(const QJsonObject &diff)
{
    Strings lines;
    // Indexing a side that is absent gives an undefined value and so an empty name. That is why an
    // added view reads "added  -> Root : Q", with two spaces, and a removed one ends in "-> ".
    for (const QJsonValue &v : diff["views"].toArray())
        lines.push_back(kindsOf(v["changes"]) + " " + text(v["old"]["name"]) + " -> " + text(v["new"]["name"]));
    return lines;
}

// Id, tag and position are separate arguments so that a case can change one and keep the others.
std::string door(const std::string &id, const std::string &tag, int x, int y, const std::string &extra = "")
{
    return object({.type = kDoor, .tag = tag, .x = x, .y = y, .id = id, .extra = extra});
}

struct ChangeCase {
    // Becomes the test's name through caseName, so it has to differ from row to row: GoogleTest
    // does not accept duplicates.
    const char *name;
    std::string older;
    std::string newer;
    // The exact lines in their exact order; an empty list asserts that no primitive changed.
    Strings primitives;
    Strings views;
};

class MapComparisonCases : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(MapComparisonCases, GivesTheExpectedChanges)
{
    // Both lists are checked for each row, so "view renamed" also proves that the door inside the
    // view does not count as changed.
    const ChangeCase &c = GetParam();
    const QJsonObject diff = asJson(compare(c.older, c.newer));
    EXPECT_EQ(primitiveLines(diff), c.primitives);
    EXPECT_EQ(viewLines(diff), c.views);
}

const std::string kA = door("A", "DA.A", 1, 1);
const std::string kB = door("B", "DA.B", 5, 5);
// The two rectangles differ in width alone, so the "resized" row cannot also show a move.
const std::string kRect10 = R"(<Rect x="1" y="1" Width="10" Height="10"/>)";
const std::string kRect20 = R"(<Rect x="1" y="1" Width="20" Height="10"/>)";

// In "missing ids", DA.B pairs by its tag and has moved from 5,5 to 9,9, while DA.X pairs with
// DA.A by their shared place 1,1 and is rebound. Both ids are empty, hence the space that ends
// each expected line. In "view moved" the door travels inside Q and is itself unchanged. In "view
// added and removed" the two views differ in both arguments, so nothing ties them together and
// they are not taken for a rename.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MapComparisonCases,
    ::testing::Values(
        ChangeCase{"unchanged", mapXml(kA + kB), mapXml(kA + kB), {}, {}},
        ChangeCase{"added", mapXml(kA), mapXml(kA + kB), {"Root: added B"}, {}},
        ChangeCase{"removed", mapXml(kA + kB), mapXml(kA), {"Root: removed B"}, {}},
        ChangeCase{"moved", mapXml(kA), mapXml(door("A", "DA.A", 2, 1)), {"Root: moved A"}, {}},
        ChangeCase{"resized", mapXml(door("A", "DA.A", 0, 0, kRect10)), mapXml(door("A", "DA.A", 0, 0, kRect20)),
                   {"Root: resized A"}, {}},
        ChangeCase{"rebound", mapXml(kA), mapXml(door("A", "DA.X", 1, 1)), {"Root: rebound A"}, {}},
        ChangeCase{"retyped", mapXml(kA), mapXml(object({.type = kLamp, .tag = "DA.A", .x = 1, .y = 1, .id = "A"})),
                   {"Root: retyped A"}, {}},
        ChangeCase{"moved to another view", mapXml(view("P", "VP", kA) + view("Q", "VQ", "")),
                   mapXml(view("P", "VP", "") + view("Q", "VQ", kA)), {"Root : Q: moved-to-another-view A"}, {}},
        ChangeCase{"links changed", mapXml(door("A", "DA.A", 1, 1, "<AttachedView>P</AttachedView>")),
                   mapXml(door("A", "DA.A", 1, 1, "<AttachedView>Q</AttachedView>")), {"Root: links-changed A"}, {}},
        ChangeCase{"moved and rebound together", mapXml(kA), mapXml(door("A", "DA.X", 3, 3)),
                   {"Root: moved,rebound A"}, {}},
        // Two primitives share an id: the one left in place pairs by position, the moved one
        // by its tag.
        ChangeCase{"repeated ids", mapXml(door("D", "DA.A", 1, 1) + door("D", "DA.B", 5, 5)),
                   mapXml(door("D", "DA.A", 1, 1) + door("D", "DA.B", 7, 7)), {"Root: moved D"}, {}},
        ChangeCase{"missing ids", mapXml(door("", "DA.A", 1, 1) + door("", "DA.B", 5, 5)),
                   mapXml(door("", "DA.B", 9, 9) + door("", "DA.X", 1, 1)), {"Root: moved ", "Root: rebound "}, {}},
        // An id given twice in the new map matches neither by id; both pair by place, and a
        // changed id alone is no change of the primitive.
        ChangeCase{"an id repeated only in the new map", mapXml(door("D", "DA.A", 1, 1) + door("E", "DA.B", 5, 5)),
                   mapXml(door("D", "DA.A", 1, 1) + door("D", "DA.B", 5, 5)), {}, {}},
        ChangeCase{"view renamed", mapXml(view("P", "VP", kA)), mapXml(view("P2", "VP", kA)), {},
                   {"renamed Root : P -> Root : P2"}},
        ChangeCase{"view moved", mapXml(view("P", "VP", "") + view("Q", "VQ", kA)),
                   mapXml(view("P", "VP", view("Q", "VQ", kA))), {}, {"moved Root : Q -> Root : P : Q"}},
        ChangeCase{"view added and removed", mapXml(view("P", "VP", "")), mapXml(view("Q", "VQ", "")), {},
                   {"added  -> Root : Q", "removed Root : P -> "}}),
    [](const auto &info) { return caseName(info.param.name); });

TEST(MapComparison, FindingsNewFixedAndUnchanged)
{
    // Old: DA.A and DA.B each bound twice. New: DA.A fixed, DA.B as it was, DA.C bound twice.
    const MapComparison diff = compare(mapXml(door("1", "DA.A", 1, 1) + door("2", "DA.A", 2, 2) + door("3", "DA.B", 3, 3)
                                              + door("4", "DA.B", 4, 4)),
                                       mapXml(door("1", "DA.A", 1, 1) + door("2", "DA.Z", 2, 2) + door("3", "DA.B", 3, 3)
                                              + door("4", "DA.B", 4, 4) + door("5", "DA.C", 6, 6)
                                              + door("6", "DA.C", 7, 7)));
    // Keeps the equality below from holding as zero equals zero.
    ASSERT_GT(diff.total.newFindings, 0u);
    // DA.A loses the same kind of duplicate that DA.C gains, so the counts match however many
    // findings one duplicate raises.
    EXPECT_EQ(diff.total.newFindings, diff.total.fixedFindings);
    EXPECT_GT(diff.total.unchangedFindings, 0u);
    EXPECT_TRUE(diff.hasNewFindings());
    for (const FindingChange &f : diff.findings) {
        // Has to stop the test, because front() on an empty list is undefined.
        ASSERT_FALSE(f.finding.locations.empty());
        const SharedText &tag = f.finding.locations.front().tag;
        // The tag alone decides the expected state, since each tag had one fate between the two
        // maps.
        const auto expected = tag == "DA.C" ? FindingChange::State::New
            : tag == "DA.A"                 ? FindingChange::State::Fixed
                                            : FindingChange::State::Unchanged;
        EXPECT_EQ(f.state, expected) << f.finding.message << " " << tag;
    }
    // Both maps hold only the Root view, so its counts must also equal the totals.
    ASSERT_EQ(diff.perView.size(), 1u);
    EXPECT_EQ(diff.perView.front().view, "Root");
    // Doors 5 and 6.
    EXPECT_EQ(diff.perView.front().counts.added, 2u);
    // Door 2, rebound from DA.A to DA.Z.
    EXPECT_EQ(diff.perView.front().counts.changed, 1u);
    EXPECT_EQ(diff.perView.front().counts.newFindings, diff.total.newFindings);
}

// Findings count their primitives as baselines do: a third copy where two were is new, and
// the two-copy finding of the old map is not fixed.
TEST(MapComparison, ACopyPastedOnceMoreIsNew)
{
    // The copies share tag and place and have no id, so only their number can tell the maps apart.
    const std::string two = door("", "DA.A", 1, 1) + door("", "DA.A", 1, 1);
    const MapComparison diff = compare(mapXml(two), mapXml(two + door("", "DA.A", 1, 1)));
    EXPECT_EQ(diff.total.added, 1u);
    EXPECT_GT(diff.total.newFindings, 0u);
    EXPECT_EQ(diff.total.fixedFindings, 0u);
}

TEST(MapComparison, SameMapInOtherEncodingLineEndsAndIndentationIsNoChange)
{
    // The name is outside ASCII, so a decoding mistake would show up as a changed view.
    const std::string plain = mapXml(view("Щит", "V1", kA + kB));
    std::string indented = plain;
    // The replacement is six characters long, so at + 5 is its closing "<", and the search goes on
    // from there.
    for (std::size_t at = indented.find("><"); at != std::string::npos; at = indented.find("><", at + 5))
        indented.replace(at, 2, ">\r\n  <");
    std::string utf16 = indented;
    // The XML declaration must name the encoding the bytes will really have. The text has to
    // contain "UTF-8", or replace throws.
    utf16.replace(utf16.find("UTF-8"), 5, "UTF-16");
    const MapComparison diff = compare(QByteArray::fromStdString(plain), encodeAs("UTF-16LE", utf16, true));
    EXPECT_TRUE(diff.primitives.empty());
    EXPECT_TRUE(diff.views.empty());
    // The counts are unsigned, so a sum of zero means that both are zero.
    EXPECT_EQ(diff.total.newFindings + diff.total.fixedFindings, 0u);
}

TEST(MapComparison, KeepsTheNewMapsPlaces)
{
    const MapComparison diff = compare(mapXml(kA), mapXml(kA) + "\n");
    EXPECT_TRUE(diff.primitives.empty());
    const MapComparison added = compare(mapXml(kA), "<?xml version=\"1.0\"?>\n<Configuration>\n"
                                                        + view("Root", "R", kA + "\n" + kB) + "</Configuration>\n");
    ASSERT_EQ(added.primitives.size(), 1u);
    // Places count from one, and they refer to the new map: the old one has no B to point at.
    EXPECT_EQ(added.primitives.front().place.line, 4u);
    EXPECT_EQ(added.primitives.front().place.column, 1u);
}

} // namespace
} // namespace mapanalyzer
