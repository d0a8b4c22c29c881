// What a run keeps of the walk for drawing views, and where each tag is used: primitives
// with their ids, positions, sizes and start tags, as a small hand-written map places them.
#include "analysis/MapSnapshot.h"
#include "analysis/OpcSignalIndex.h"
#include "analysis/SignalSearch.h"
#include "analysis/TagGuid.h"
#include "session/AnalysisSession.h"
#include "support/TestMaps.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mapanalyzer {
namespace {

using namespace test;

// Line numbers matter here: each Object starts on the line its comment names.
const std::string kPlacedMap = std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<Configuration>
<Container title="Root" id="R">
  <Object type=")") + kDoor + R"(" id="d1"><Origin x="10" y="20"/><Tag>{...}.DA.A</Tag></Object>
  <Object type=")" + kDoor + R"(" id="d2"><Rect x="10.9" y="20" Width="30" Height="15"/><Tag>DA.B</Tag></Object>
  <Container title="Насосная" id="P">
    <Object type=")" + kLamp + R"(" id="l1"><Origin x="-5" y="7"/><Tag>{188D08EC-72CB-425B-8EA8-EE2308736440}.DA.A</Tag></Object>
      <Object type=")" + kDoor + R"(" id="d3"><Origin x="50" y="60"/></Object>
  </Container>
</Container>
</Configuration>
)";

// One primitive as the tests compare it.
struct Place {
    std::string view;
    std::string objectId;
    std::string tag;
    int x;
    int y;
    std::optional<int> width;
    std::optional<int> height;
    std::uint32_t line;
    std::uint32_t column;
    // EXPECT_EQ on vectors of places needs this; it compares all the fields, so a wrong column
    // fails as surely as a wrong tag.
    friend bool operator==(const Place &, const Place &) = default;
};

// GoogleTest finds this by the argument's type and uses it in failure messages. A size that was
// not given prints as -1.
void PrintTo(const Place &p, std::ostream *os)
{
    *os << "{" << p.view << " " << p.objectId << " " << p.tag << " (" << p.x << "," << p.y << ") "
        << p.width.value_or(-1) << "x" << p.height.value_or(-1) << " @" << p.line << ":" << p.column << "}";
}

Place placeOf(const FindingLocation &at)
{
    return {at.viewPath.str(), at.objectId.str(), at.tag.str(), at.x, at.y, at.width, at.height, at.place.line, at.place.column};
}

// The root's own objects come before those of its sub-view. The x of 10.9 is cut to 10, and the
// long GUID in l1's tag appears as {...}. Lines and columns count from 1 and point at the "<": d3
// is indented by six spaces, so its column is 7.
const std::vector<Place> kPlaces = {
    {"Root", "d1", "{...}.DA.A", 10, 20, {}, {}, 4, 3},
    {"Root", "d2", "DA.B", 10, 20, 30, 15, 5, 3},
    {"Root : Насосная", "l1", "{...}.DA.A", -5, 7, {}, {}, 7, 5},
    {"Root : Насосная", "d3", "", 50, 60, {}, {}, 8, 7},
};

class PlacedMap : public ::testing::Test {
protected:
    void SetUp() override { path_ = writeFile(dir_, "map.conf", kPlacedMap); }

    QTemporaryDir dir_;
    std::string path_;
    // With writeRepairs off, the runs leave the map file as SetUp wrote it.
    AnalysisSession session_{RunOptions{.writeRepairs = false}};
};

TEST_F(PlacedMap, SnapshotHoldsEveryViewsPrimitivesWithTheirPlaces)
{
    const RunResult result = session_.run(path_);
    ASSERT_TRUE(result.completed()) << result.error;
    ASSERT_TRUE(result.snapshot);
    const MapSnapshot &snapshot = *result.snapshot;
    std::vector<Place> places;
    // Views and primitives are read by index in the snapshot's own order, so the comparison checks
    // the order as well as the contents.
    for (std::size_t v = 0; v < snapshot.viewCount(); ++v)
        for (std::size_t i = 0; i < snapshot.primitiveCount(v); ++i)
            places.push_back(placeOf(snapshot.location(v, i)));
    EXPECT_EQ(places, kPlaces);
    const std::size_t pump = snapshot.findView("Root : Насосная").value();
    EXPECT_EQ(snapshot.location(pump, 0).typeName, "Упр1.(Лампа)");
    // A view is looked up by its full path from the root; its title alone does not find it.
    EXPECT_FALSE(snapshot.findView("Насосная"));
}

TEST_F(PlacedMap, SnapshotFindsEachFindingsPrimitiveOnItsView)
{
    const RunResult result = session_.run(path_);
    ASSERT_TRUE(result.completed()) << result.error;
    std::size_t located = 0;
    for (const Finding &f : result.findings)
        for (const FindingLocation &at : f.locations) {
            // A location of kind View names no primitive, so there is nothing to look up on the
            // view.
            if (at.kind == FindingLocation::Kind::View)
                continue;
            const auto view = result.snapshot->findView(at.viewPath);
            ASSERT_TRUE(view) << at.viewPath;
            const auto i = result.snapshot->find(*view, at);
            ASSERT_TRUE(i) << ruleId(f.rule) << " " << at.objectId;
            EXPECT_EQ(result.snapshot->location(*view, *i).objectId, at.objectId);
            ++located;
        }
    // Without this the test would pass on a map with no findings, since the loops would check
    // nothing. The stack comes from d1 and d2, which both lie at 10,20 once 10.9 is cut.
    EXPECT_GT(located, 0u); // the map has findings: a shared tag, a stack, an unbound door
}

struct SearchCase {
    const char *name;
    std::string text;
    SignalMatch match;
    std::vector<std::string> objectIds;
};

void PrintTo(const SearchCase &c, std::ostream *os) { *os << c.name; }

// PlacedMap already derives from testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class WhereUsed : public PlacedMap, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(WhereUsed, ListsThePrimitivesBoundToTheTag)
{
    // The index is built first and the run then walks the same map, so a use recorded twice would
    // show up as a repeated id below.
    session_.rebuildSignalIndex(path_);
    ASSERT_TRUE(session_.run(path_).completed()); // a later walk adds the same uses again
    std::vector<std::string> ids;
    // Hits come grouped by tag, not in map order: "da." gives d1 and l1, which share a tag, before
    // d2, although d2 stands ahead of l1 in the map.
    for (const SignalHit &hit : findSignalUses(*session_.signalIndex(), GetParam().text, GetParam().match))
        ids.push_back(hit.use.objectId);
    EXPECT_EQ(ids, GetParam().objectIds);
}

INSTANTIATE_TEST_SUITE_P(
    Tags, WhereUsed,
    ::testing::Values(SearchCase{"whole tag, short GUID form", "{...}.DA.A", SignalMatch::Whole, {"d1", "l1"}},
                      SearchCase{"whole tag, long GUID form", "{188D08EC-72CB-425B-8EA8-EE2308736440}.DA.A",
                                 SignalMatch::Whole, {"d1", "l1"}},
                      SearchCase{"whole tag is not a part", "DA.A", SignalMatch::Whole, {}},
                      SearchCase{"part ignores letter case", "da.", SignalMatch::Part, {"d1", "l1", "d2"}},
                      SearchCase{"part of the short GUID form", "...}.da.a", SignalMatch::Part, {"d1", "l1"}},
                      SearchCase{"no match", "DA.C", SignalMatch::Part, {}}),
    [](const auto &info) { return caseName(info.param.name); });

TEST_F(PlacedMap, WhereUsedRowsGivePositionAndStartTag)
{
    session_.rebuildSignalIndex(path_);
    std::vector<Place> places;
    // An empty text is part of any tag, so this lists all uses, including d3 with its empty tag.
    // The sizes are left empty because the rows do not take them from the hit, even for d2, which
    // has a Rect.
    for (const SignalHit &hit : findSignalUses(*session_.signalIndex(), "", SignalMatch::Part))
        places.push_back({hit.use.view, hit.use.objectId, hit.signal, hit.use.x, hit.use.y, {}, {},
                          hit.use.place.line, hit.use.place.column});
    // The index gives the tag with its long GUID, where the snapshot shows the short form, and d1
    // and l1 share one signal although the map spells their tags differently.
    const std::string tagA = std::string(kTagGuidLong) + ".DA.A";
    EXPECT_EQ(places, (std::vector<Place>{{"Root", "d1", tagA, 10, 20, {}, {}, 4, 3},
                                          {"Root : Насосная", "l1", tagA, -5, 7, {}, {}, 7, 5},
                                          {"Root", "d2", "DA.B", 10, 20, {}, {}, 5, 3},
                                          {"Root : Насосная", "d3", "", 50, 60, {}, {}, 8, 7}}));
}

} // namespace
} // namespace mapanalyzer
