/*
 * Checks that generated maps are repeatable, readable and shaped as their settings ask. A settings
 * object goes through generateMap to text, which is examined in two ways: line by line, as the
 * line-based repairs see it, and as an outline parsed by readMapOutline. For the shares,
 * ShareCounter walks that outline from its first view and tallies what it finds, and the test
 * turns the tallies into fractions. The tolerances leave room for random drawing, so that test
 * needs a large map.
 */
#include "map/MapOutline.h"
#include "mapgen/MapGenerator.h"
#include "support/DocumentLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using mapanalyzer::mapgen::generateMap;
using mapanalyzer::mapgen::MapGenParams;
using mapanalyzer::mapgen::randomParams;
using mapanalyzer::fieldText;
using mapanalyzer::kNoOutlineEntry;
using mapanalyzer::MapOutline;
using mapanalyzer::OutlineObject;
using mapanalyzer::OutlineView;

namespace {

constexpr const char *kSubtypedKind = "816730F1-500D-4005-99ED-137C51B56726";
// The long spelling of a tag prefix whose short spelling is "{...}". countTag folds the first into
// the second before looking for repeats.
constexpr const char *kLongTagGuid = "{188D08EC-72CB-425B-8EA8-EE2308736440}";
// Each of these contains an underscore, which the script check relies on: a cut that catches a
// keyword instead of a script name is recognised by it.
constexpr const char *kScriptKeywords[] = {"LVM_ObjectName", "LVM_OnDataChanged", "OnDataChanged_TextFunc"};

// The byte array is a temporary, so the returned outline must not depend on it for the texts read
// later.
MapOutline parse(const std::string &text)
{
    return mapanalyzer::readMapOutline(QByteArray::fromStdString(text));
}

// Splits at line feeds and drops one carriage return before each, so both line-ending styles give
// the same lines. A final line break adds no empty line at the end.
std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        result.push_back(line);
    }
    return result;
}

// Accepts the bare 36-character form without braces, in either letter case, with dashes at 8, 13,
// 18 and 23 and hex digits elsewhere.
bool isGuidText(const std::string &text)
{
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // The cast matters because isxdigit is undefined for negative values, which a plain char
        // may hold.
        if (dash != (text[i] == '-') || (!dash && !std::isxdigit(static_cast<unsigned char>(text[i]))))
            return false;
    }
    return true;
}

// The cut of the script report: after the first ">", up to the next "<".
std::string scriptName(const std::string &line)
{
    const auto open = line.find('>');
    if (open == std::string::npos)
        return {};
    // In "<A>Name</A>" the ">" is at 2 and the next "<" at 7, so 7 - 2 - 1 = 4 characters are
    // taken: "Name". With no later "<" the length becomes huge and substr stops at the end of the
    // line.
    return line.substr(open + 1, line.find('<', open + 1) - open - 1);
}

// Whole units as the walk takes them: Rect wins over Origin, truncated.
bool position(const OutlineObject &object, long &x, long &y)
{
    using mapanalyzer::NumberSlot;
    if (!object.hasRect && !object.hasOrigin)
        return false;
    x = object.number(object.hasRect ? NumberSlot::RectX : NumberSlot::OriginX);
    y = object.number(object.hasRect ? NumberSlot::RectY : NumberSlot::OriginY);
    // An object at exactly (0, 0) counts as having no position, so several there are not stacked;
    // (0, 5) does count. The coordinates are filled in even when the answer is false.
    return x != 0 || y != 0;
}

// Raw counts, not fractions. The repeated and stacked counters leave out the first occurrence, so
// three objects with one id add 2 to repeatedIds. singleTags counts all plain tags, repeats
// included, and is the base for repeatedTags.
struct Shares {
    int objects = 0;
    int topLevel = 0;
    int subtyped = 0;
    int badAttached = 0;
    int emptyIds = 0;
    int repeatedIds = 0;
    int untagged = 0;
    int singleTags = 0;
    int repeatedTags = 0;
    int stacked = 0;
    int linkedViews = 0;
    int unlinkedViews = 0;
    int deepestNesting = 0;
};

// Good for one count() per instance: the totals and the sets of seen ids and tags are not reset,
// so a second call would add to the first and find every id repeated. It keeps a reference, so the
// outline must outlive it.
class ShareCounter {
public:
    explicit ShareCounter(const MapOutline &map) : map_(map) {}

    Shares count()
    {
        // front() needs at least one view. The other views are reached through the sub-view links.
        walkView(map_.views.front());
        return shares_;
    }

private:
    // Objects come before sub-views because a sub-view is linked only if a top-level object of
    // this view refers to its id, so the references must be complete first. References from nested
    // objects are not collected. Both sets are local, so equal positions in different views do not
    // stack.
    void walkView(const OutlineView &view)
    {
        std::set<std::string> references;
        std::set<std::pair<long, long>> spots;
        for (std::uint32_t o = view.firstObject; o != kNoOutlineEntry; o = map_.objects[o].next) {
            const OutlineObject &object = map_.objects[o];
            references.emplace(fieldText(map_, object.linkedView));
            long x = 0, y = 0;
            if (position(object, x, y) && !spots.insert({x, y}).second)
                ++shares_.stacked;
            ++shares_.topLevel;
            walkObject(object, 0);
        }
        for (std::uint32_t v = view.firstSubView; v != kNoOutlineEntry; v = map_.views[v].next) {
            // The conditional picks one of the two counters and the increment applies to the one
            // picked.
            ++(references.count(std::string(map_.text(map_.views[v].id))) ? shares_.linkedViews : shares_.unlinkedViews);
            walkView(map_.views[v]);
        }
    }

    // Level 0 is a top-level object and each step inward adds one. Ids are compared across the
    // whole map, and empty ones are counted apart so that they never pass as repeats of each
    // other.
    void walkObject(const OutlineObject &object, int level)
    {
        ++shares_.objects;
        shares_.deepestNesting = std::max(shares_.deepestNesting, level);
        shares_.subtyped += object.subtyped;
        shares_.badAttached += object.attached;
        const std::string id(map_.text(object.id));
        if (id.empty())
            ++shares_.emptyIds;
        else if (!ids_.insert(id).second)
            ++shares_.repeatedIds;
        countTag(object);
        for (std::uint32_t n = object.firstNested; n != kNoOutlineEntry; n = map_.objects[n].next)
            walkObject(map_.objects[n], level + 1);
    }

    // Plain tag texts only (not the structured ones), both GUID forms taken as one.
    void countTag(const OutlineObject &object)
    {
        std::string tag(fieldText(map_, object.tag));
        if (tag.empty()) {
            ++shares_.untagged;
            return;
        }
        if (tag.find("|:|") != std::string::npos)
            return;
        // rfind with position 0 tests only the start of the text, so the GUID further inside a tag
        // is left alone.
        if (tag.rfind(kLongTagGuid, 0) == 0)
            tag.replace(0, std::string(kLongTagGuid).size(), "{...}");
        ++shares_.singleTags;
        shares_.repeatedTags += !tags_.insert(tag).second;
    }

    const MapOutline &map_;
    Shares shares_;
    // Unlike the sets in walkView, these two last for the whole walk, so repeats are found across
    // views and nesting levels.
    std::set<std::string> ids_;
    std::set<std::string> tags_;
};

} // namespace

TEST(MapGenerator, SameSeedSameTextOtherSeedOtherText)
{
    for (std::uint64_t seed : {1, 2, 77}) {
        const MapGenParams params = randomParams(seed, 200);
        EXPECT_EQ(generateMap(params), generateMap(params)) << "seed " << seed;
    }
    MapGenParams other = randomParams(1, 200);
    // Fifty objects are forced so that the drawn settings cannot leave a map too small for the
    // seed to show. After that only the seed differs between the two texts.
    other.primitives = 50;
    const std::string first = generateMap(other);
    ++other.seed;
    EXPECT_NE(first, generateMap(other));
}

// Every map of the differential runs must be readable the way the engine and the line-based
// repairs read it, whatever the settings.
TEST(MapGenerator, RandomSettingsGiveWellFormedMapsOfTheRequestedSize)
{
    for (std::uint64_t seed = 0; seed < 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const MapGenParams params = randomParams(seed, 300);
        const std::string text = generateMap(params);
        const MapOutline map = parse(text);
        ASSERT_TRUE(map.isMap());
        int topLevel = 0;
        for (const std::string &line : mapanalyzer::test::documentLines(QByteArray::fromStdString(text)))
            topLevel += line.starts_with("1 ");
        ASSERT_EQ(topLevel, 1) << "the root holds one view";

        for (const std::string &line : lines(text)) {
            const auto at = line.find("<Object ");
            if (at == std::string::npos)
                continue;
            // The search starts at the object, so an earlier attribute on the line cannot match.
            // The value begins 6 characters on, after type=" itself.
            const auto type = line.find("type=\"", at);
            ASSERT_NE(type, std::string::npos) << line;
            EXPECT_TRUE(isGuidText(line.substr(type + 6, 36))) << line;
        }
        for (const OutlineObject &object : map.objects) {
            if (object.subtyped) {
                EXPECT_TRUE(isGuidText(std::string(map.text(object.key))));
            }
            EXPECT_NO_THROW((void)fieldText(map, object.tag)) << "only text inside Tag and DSetJSON";
            using mapanalyzer::NumberSlot;
            using mapanalyzer::NumberState;
            // A coordinate that is missing or unreadable would make the position comparisons
            // meaningless, so both must hold a real value.
            if (object.hasRect)
                EXPECT_TRUE(object.state(NumberSlot::RectX) == NumberState::Value
                            && object.state(NumberSlot::RectY) == NumberState::Value);
            if (object.hasOrigin)
                EXPECT_TRUE(object.state(NumberSlot::OriginX) == NumberState::Value
                            && object.state(NumberSlot::OriginY) == NumberState::Value);
        }
        EXPECT_EQ(static_cast<int>(map.objects.size()), params.primitives);
        EXPECT_EQ(static_cast<int>(map.views.size()), params.views);

        int scriptLines = 0;
        for (const std::string &line : lines(text)) {
            const auto object = line.find("<Object");
            if (object != std::string::npos) {
                // Together these three checks pin the line shape: an object tag comes first after
                // the indent, has id as its first attribute, and shares its line with no other
                // object tag.
                EXPECT_EQ(line.find_first_not_of(' '), object) << line;
                EXPECT_EQ(line.compare(object, 12, "<Object id=\""), 0) << line;
                EXPECT_EQ(line.find("<Object", object + 1), std::string::npos) << line;
            }
            for (const char *keyword : kScriptKeywords) {
                if (line.find(keyword) == std::string::npos)
                    continue;
                // Counted once per keyword found, so the total below matches only if each script
                // line carries a single keyword.
                ++scriptLines;
                EXPECT_EQ(scriptName(line).find('_'), std::string::npos) << "cut name is no script name: " << line;
            }
        }
        // Without objects there is nothing to carry a script, so none are expected whatever the
        // setting says.
        EXPECT_EQ(scriptLines, params.primitives > 0 ? params.scripts : 0);
    }
}

// With 20000 objects the random shares settle close to the requested ones, which is what makes
// these narrow tolerances usable.
TEST(MapGenerator, RequestedSharesShowUp)
{
    MapGenParams params;
    params.seed = 5;
    params.primitives = 20000;
    params.views = 400;
    params.subtyped = 0.2;
    params.badAttached = 0.05;
    params.emptyIds = 0.05;
    params.dupIds = 0.1;
    params.untagged = 0.1;
    params.dupPos = 0.1;
    params.dupTags = 0.1;
    params.caseVariants = 0.0;
    params.nesting = 2;
    const MapOutline map = parse(generateMap(params));
    const Shares s = ShareCounter(map).count();
    const double n = s.objects;

    EXPECT_NEAR(s.subtyped / n, 0.2 * 0.95, 0.02);
    EXPECT_NEAR(s.badAttached / n, 0.05, 0.01);
    EXPECT_NEAR(s.emptyIds / n, 0.05, 0.01);
    // Objects with empty ids are taken out of the base, since they cannot repeat an id.
    EXPECT_NEAR(s.repeatedIds / (n - s.emptyIds), 0.1, 0.015);
    // Tag-less types are mostly left without tags on top of the requested share.
    EXPECT_GT(s.untagged / n, 0.1);
    EXPECT_LT(s.untagged / n, 0.25);
    // Divided by top-level objects only, because the walk does not look for stacking among nested
    // ones.
    EXPECT_NEAR(static_cast<double>(s.stacked) / s.topLevel, 0.1, 0.02);
    // Reuses are drawn from every tag issued so far, structured ones included, so plain tags
    // repeat a little less often than asked.
    EXPECT_GT(static_cast<double>(s.repeatedTags) / s.singleTags, 0.05);
    EXPECT_LT(static_cast<double>(s.repeatedTags) / s.singleTags, 0.12);
    // An exact limit: levels count from 0, so 2 means an object inside an object inside a
    // top-level one, and the map must actually reach it.
    EXPECT_EQ(s.deepestNesting, 2);
    EXPECT_GT(s.linkedViews, s.unlinkedViews);
    EXPECT_GT(s.unlinkedViews, 0);
}
