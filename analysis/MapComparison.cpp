/*
 * Compares two maps' snapshots and findings, and reports changed views, changed primitives, and
 * new, fixed and unchanged findings, with counts per view. Views are matched first, through keys
 * that both maps can share. Primitives are then paired in passes from the surest evidence to the
 * weakest, and each pair is checked for differences; what stays unpaired was added or removed.
 * Findings are matched apart from this, by their identity entries. The counting comes last, as it
 * reads all three lists.
 */
#include "analysis/MapComparison.h"

#include "analysis/FindingIdentity.h"
#include "analysis/MapSnapshot.h"

#include <algorithm>
#include <limits>
#include <map>
#include <unordered_map>

namespace mapanalyzer {

// Linear search is enough: a change holds at most one entry per kind.
bool PrimitiveChange::has(PrimitiveChangeKind kind) const
{
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

namespace {

// The views of one map with the identity they are matched by: their id where it is given
// once, else their full name.
class ViewKeys {
public:
    explicit ViewKeys(const MapSnapshot &map) : map_(map)
    {
        // Ids are counted over the whole map first, since whether an id is unique is known only
        // after the last view.
        std::unordered_map<std::string, std::size_t> idCount;
        for (std::size_t v = 0; v < map.viewCount(); ++v)
            if (!map.viewId(v).empty())
                ++idCount[std::string(map.viewId(v))];
        for (std::size_t v = 0; v < map.viewCount(); ++v) {
            const std::string id(map.viewId(v));
            // The prefixes keep ids and names apart: a view with the unique id 7 gets "#7", and
            // one named 7 without an id gets "@7", so the two never match.
            keys_.push_back(!id.empty() && idCount[id] == 1 ? "#" + id : "@" + std::string(map.viewName(v)));
            // emplace keeps the first view when a full name repeats, so find() returns the
            // earliest one.
            index_.emplace(keys_.back(), v);
        }
    }
    const std::string &key(std::size_t v) const { return keys_[v]; }
    // Empty for a view without a parent; real keys start with "#" or "@", so this cannot equal
    // one.
    std::string parentKey(std::size_t v) const
    {
        const auto parent = map_.viewParent(v);
        return parent ? keys_[*parent] : std::string();
    }
    std::optional<std::size_t> find(const std::string &key) const
    {
        const auto it = index_.find(key);
        return it == index_.end() ? std::nullopt : std::optional<std::size_t>(it->second);
    }

private:
    const MapSnapshot &map_;
    std::vector<std::string> keys_;
    std::unordered_map<std::string, std::size_t> index_;
};

std::string parentName(const MapSnapshot &map, std::size_t v)
{
    const auto parent = map.viewParent(v);
    return parent ? std::string(map.viewName(*parent)) : std::string();
}

std::vector<ViewChange> compareViews(const MapSnapshot &older, const ViewKeys &oldKeys, const MapSnapshot &newer,
                                     const ViewKeys &newKeys)
{
    std::vector<ViewChange> changes;
    std::vector<bool> oldSeen(older.viewCount());
    for (std::size_t v = 0; v < newer.viewCount(); ++v) {
        ViewChange change;
        change.id = newer.viewId(v);
        change.newName = newer.viewName(v);
        change.newParent = parentName(newer, v);
        change.place = newer.viewPlace(v);
        // Looks up the new map's key in the old map's index; keys are built the same way on both
        // sides.
        const auto was = oldKeys.find(newKeys.key(v));
        if (!was) {
            change.added = true;
        } else {
            oldSeen[*was] = true;
            change.oldName = older.viewName(*was);
            change.oldParent = parentName(older, *was);
            change.renamed = older.viewTitle(*was) != newer.viewTitle(v);
            // Compares the parents' keys rather than their names, so a parent that was renamed but
            // is still matched by its id does not make its children count as moved.
            change.moved = oldKeys.parentKey(*was) != newKeys.parentKey(v);
        }
        if (change.added || change.renamed || change.moved)
            changes.push_back(std::move(change));
    }
    // Old views that no new view claimed are the removed ones; they follow all others in the list
    // and carry no place, as the new map has none for them.
    for (std::size_t v = 0; v < older.viewCount(); ++v) {
        if (oldSeen[v])
            continue;
        ViewChange change;
        change.removed = true;
        change.id = older.viewId(v);
        change.oldName = older.viewName(v);
        change.oldParent = parentName(older, v);
        changes.push_back(std::move(change));
    }
    return changes;
}

// The largest value serves as the mark, so zero remains a valid item index.
constexpr std::uint32_t kUnmatched = std::numeric_limits<std::uint32_t>::max();

// One primitive of one map, as the matching sees it: where the snapshot holds it. Its texts
// are read from there when needed, so a large map's primitives are not copied to be compared.
struct Item {
    std::uint32_t view = 0;
    std::uint32_t index = 0;
    std::uint32_t match = kUnmatched; // the other map's item
    bool matched() const { return match != kUnmatched; }
};

// One map's side of the matching: its primitives, and each view's key as a number both
// maps share, so that views compare as integers.
struct Side {
    const MapSnapshot &map;
    const ViewKeys &keys;
    std::vector<std::uint32_t> viewKeys;
    std::vector<Item> items;

    PrimitiveFacts facts(const Item &item) const { return map.facts(item.view, item.index); }
};

void fillSides(Side &older, Side &newer)
{
    // The numbers run on over both maps: old keys #1, #2 get 0 and 1, then new keys #2, #3 get 1
    // and 2. The string views point into the two ViewKeys, which outlive this map.
    std::unordered_map<std::string_view, std::uint32_t> numbers;
    for (Side *side : {&older, &newer})
        for (std::size_t v = 0; v < side->map.viewCount(); ++v) {
            const auto [it, isNew] = numbers.try_emplace(side->keys.key(v), static_cast<std::uint32_t>(numbers.size()));
            side->viewKeys.push_back(it->second);
            for (std::size_t k = 0; k < side->map.primitiveCount(v); ++k)
                side->items.push_back({static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(k)});
        }
}

// Links both directions, so either side can tell whether an item is taken and reach its partner.
// Indices refer to the items vectors, which must not be reordered afterwards.
void pair(Side &older, std::uint32_t i, Side &newer, std::uint32_t j)
{
    older.items[i].match = j;
    newer.items[j].match = i;
}

// Pairs the primitives whose object id each map gives exactly once.
void matchByUniqueId(Side &older, Side &newer)
{
    struct Seen {
        std::uint32_t count = 0;
        std::uint32_t item = 0;
    };
    const auto idsOf = [](const Side &side) {
        std::unordered_map<std::string_view, Seen> ids;
        ids.reserve(side.items.size());
        // An empty id identifies nothing and is left to the later passes.
        for (std::uint32_t i = 0; i < side.items.size(); ++i)
            if (const std::string_view id = side.facts(side.items[i]).objectId; !id.empty()) {
                Seen &seen = ids[id];
                ++seen.count;
                // Overwritten by each repeat, so it means something only while the count is 1,
                // which is what the pairing below asks for.
                seen.item = i;
            }
        return ids;
    };
    const auto oldIds = idsOf(older);
    for (const auto &[id, seen] : idsOf(newer))
        if (const auto it = oldIds.find(id); seen.count == 1 && it != oldIds.end() && it->second.count == 1)
            pair(older, it->second.item, newer, seen.item);
}

// Pairs the still unmatched items whose keys are equal, in walk order; an item without a key
// never pairs.
template <typename Key, typename Hash, typename KeyOf>
void matchBy(Side &older, Side &newer, KeyOf keyOf)
{
    // The old items that share a key, with the position of the first one not yet given away.
    struct Queue {
        std::vector<std::uint32_t> items;
        std::size_t next = 0;
    };
    std::unordered_map<Key, Queue, Hash> waiting;
    for (std::uint32_t i = 0; i < older.items.size(); ++i)
        if (!older.items[i].matched())
            if (std::optional<Key> key = keyOf(older, older.items[i]))
                waiting[std::move(*key)].items.push_back(i);
    for (std::uint32_t j = 0; j < newer.items.size(); ++j) {
        if (newer.items[j].matched())
            continue;
        const std::optional<Key> key = keyOf(newer, newer.items[j]);
        const auto it = key ? waiting.find(*key) : waiting.end();
        // Each old item is given away once, in order. If old items 5 and 9 and new items 3, 4 and
        // 8 share a key, 3 pairs with 5, 4 with 9, and 8 stays unmatched.
        if (it != waiting.end() && it->second.next < it->second.items.size())
            pair(older, it->second.items[it->second.next++], newer, j);
    }
}

// Type, view and position: a primitive whose id repeats or is missing, left where it was.
struct SpotKey {
    // Refers to text held by the snapshot, so a key must not outlive it.
    std::string_view type;
    std::uint32_t view = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const SpotKey &) const = default;
};
struct SpotKeyHash {
    std::size_t operator()(const SpotKey &key) const
    {
        // Going through the unsigned 32-bit type keeps a negative y from spreading its sign bits
        // over x: x 1 and y -1 give 0x1FFFFFFFF.
        const std::uint64_t xy = (std::uint64_t(std::uint32_t(key.x)) << 32) | std::uint32_t(key.y);
        return std::hash<std::string_view>()(key.type) ^ (std::hash<std::uint64_t>()(xy) * 31 + key.view);
    }
};

// Type and every tag entry: such a primitive moved, or moved to another view.
std::optional<std::string> boundKey(const Side &side, const Item &item)
{
    const PrimitiveFacts facts = side.facts(item);
    std::string key(facts.typeGuid);
    bool anyTag = false;
    for (TextId tag : facts.tags) {
        const std::string_view text = side.map.text(tag);
        anyTag = anyTag || !text.empty();
        // The separator keeps entry boundaries apart: tags "a", "b" give a different key from the
        // single tag "ab". Entry order counts as well.
        key += '\x1f';
        key += text;
    }
    // With no tag text at all the key would be the bare type, and unrelated primitives of that
    // type would be paired.
    return anyTag ? std::optional<std::string>(std::move(key)) : std::nullopt;
}

void matchPrimitives(Side &older, Side &newer)
{
    // Has to run first: it pairs without looking at earlier matches, while the two passes after it
    // skip items already matched.
    matchByUniqueId(older, newer);
    matchBy<SpotKey, SpotKeyHash>(older, newer, [](const Side &side, const Item &item) {
        const PrimitiveFacts facts = side.facts(item);
        // Uses the shared view number, as a view's index in one map says nothing about the other.
        return std::optional<SpotKey>(SpotKey{facts.typeGuid, side.viewKeys[item.view], facts.x, facts.y});
    });
    matchBy<std::string, std::hash<std::string>>(older, newer, boundKey);
}

bool sameTags(const Side &older, const PrimitiveFacts &was, const Side &newer, const PrimitiveFacts &is)
{
    // Text ids are resolved by the map they belong to, so the texts are compared, not the ids.
    // Lists of different length are unequal.
    return std::equal(was.tags.begin(), was.tags.end(), is.tags.begin(), is.tags.end(),
                      [&](TextId a, TextId b) { return older.map.text(a) == newer.map.text(b); });
}

// Lists every difference within a pair, so one primitive can be both moved and resized; an empty
// result means it is unchanged.
std::vector<PrimitiveChangeKind> kindsOf(const Side &older, const Item &wasItem, const Side &newer, const Item &isItem)
{
    const PrimitiveFacts was = older.facts(wasItem);
    const PrimitiveFacts is = newer.facts(isItem);
    std::vector<PrimitiveChangeKind> kinds;
    const auto note = [&](bool changed, PrimitiveChangeKind kind) {
        if (changed)
            kinds.push_back(kind);
    };
    note(was.x != is.x || was.y != is.y, PrimitiveChangeKind::Moved);
    note(was.width != is.width || was.height != is.height, PrimitiveChangeKind::Resized);
    note(!sameTags(older, was, newer, is), PrimitiveChangeKind::Rebound);
    // Can hold only for pairs matched by id, as the keys of the other two passes include the type.
    note(was.typeGuid != is.typeGuid, PrimitiveChangeKind::Retyped);
    note(older.viewKeys[wasItem.view] != newer.viewKeys[isItem.view], PrimitiveChangeKind::ChangedView);
    note(was.attachedView != is.attachedView, PrimitiveChangeKind::LinksChanged);
    return kinds;
}

// Gathers the details that a reported change shows; the comparison above works on the lighter
// facts, so unchanged primitives never need this.
PrimitiveState stateOf(const Side &side, const Item &item)
{
    PrimitiveState state{.where = side.map.location(item.view, item.index), .tags = {}, .attachedView = {}};
    for (std::string_view tag : side.map.tags(item.view, item.index))
        state.tags.emplace_back(tag);
    state.attachedView = side.map.attachedView(item.view, item.index);
    return state;
}

std::vector<PrimitiveChange> comparePrimitives(const MapSnapshot &older, const ViewKeys &oldKeys,
                                               const MapSnapshot &newer, const ViewKeys &newKeys)
{
    Side was{older, oldKeys, {}, {}};
    Side is{newer, newKeys, {}, {}};
    // The sides must be filled before matching, which needs the items and view numbers of both.
    fillSides(was, is);
    matchPrimitives(was, is);
    // Sorted by the new map's view order; a removed primitive of a view that is gone, after.
    std::vector<std::pair<std::size_t, PrimitiveChange>> ordered;
    for (const Item &item : is.items) {
        std::vector<PrimitiveChangeKind> kinds = item.matched()
            ? kindsOf(was, was.items[item.match], is, item)
            : std::vector<PrimitiveChangeKind>{PrimitiveChangeKind::Added};
        if (kinds.empty())
            continue;
        PrimitiveState after = stateOf(is, item);
        // Taken before the initialiser below moves the state away; its members are initialised in
        // order, so the move comes before place.
        const SourcePlace place = after.where.place;
        ordered.emplace_back(item.view, PrimitiveChange{.kinds = std::move(kinds),
                                                        .before = item.matched()
                                                            ? std::optional(stateOf(was, was.items[item.match]))
                                                            : std::nullopt,
                                                        .after = std::move(after),
                                                        .view = std::string(newer.viewName(item.view)),
                                                        .place = place});
    }
    for (const Item &item : was.items) {
        if (item.matched())
            continue;
        // A removed primitive has no view of its own in the new map, so its old view's key is
        // looked up there.
        const auto view = newKeys.find(oldKeys.key(item.view));
        // A view that still exists lends its new index, name and place. Otherwise the old index is
        // put after all new views: with 10 new views, a primitive from the lost view 3 sorts at
        // 13, under its old name and without a place.
        ordered.emplace_back(view ? *view : newer.viewCount() + item.view,
                             PrimitiveChange{.kinds = {PrimitiveChangeKind::Removed}, .before = stateOf(was, item), .after = {},
                                             .view = std::string(view ? newer.viewName(*view) : older.viewName(item.view)),
                                             .place = view ? newer.viewPlace(*view) : SourcePlace{}});
    }
    // Being stable, the sort keeps walk order within a view and puts removed primitives after the
    // others there, as they were appended later.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<PrimitiveChange> changes;
    changes.reserve(ordered.size());
    for (auto &entry : ordered)
        changes.push_back(std::move(entry.second));
    return changes;
}

// The entries of a map's findings with how often each occurs: a baseline of that map.
class FindingOccurrences {
public:
    explicit FindingOccurrences(const std::vector<Finding> &findings)
    {
        for (const Finding &finding : findings)
            for (std::string &entry : identityEntries(finding))
                ++left_[std::move(entry)];
    }
    // Whether every place of the finding still has an occurrence; if so, uses them up, so
    // that a pasted copy beyond the recorded ones is not known.
    bool take(const Finding &finding)
    {
        // Counts repeats inside the finding itself, so one that names the same place twice needs
        // two occurrences.
        std::unordered_map<std::string, std::size_t> needed;
        for (std::string &entry : identityEntries(finding))
            ++needed[std::move(entry)];
        // All entries are checked before any is used up. With one "a" and one "b" left, a finding
        // that needs "a" once and "b" twice fails and leaves both for later findings.
        for (const auto &[entry, count] : needed)
            if (const auto it = left_.find(entry); it == left_.end() || it->second < count)
                return false;
        for (const auto &[entry, count] : needed)
            left_[entry] -= count;
        return true;
    }

private:
    std::unordered_map<std::string, std::size_t> left_;
};

// New and unchanged as the new map's findings stand against the old map's, as a baseline of
// it would mark them; fixed the old ones that the new map's do not account for.
std::vector<FindingChange> compareFindings(const std::vector<Finding> &older, const std::vector<Finding> &newer)
{
    std::vector<FindingChange> changes;
    // Uses up the old map's occurrences: when the old map has one and the new map has two equal
    // findings, the first is unchanged and the second new.
    FindingOccurrences was(older);
    for (const Finding &finding : newer)
        changes.push_back({was.take(finding) ? FindingChange::State::Unchanged : FindingChange::State::New, finding});
    // A fresh count of the new findings for the opposite direction; the one above is already
    // partly used up.
    FindingOccurrences is(newer);
    for (const Finding &finding : older)
        if (!is.take(finding))
            changes.push_back({FindingChange::State::Fixed, finding});
    return changes;
}

// Keeps counts per view in the order the views first appear, with the index only leading from a
// name to its position.
class Counter {
public:
    // The reference holds only until another view is added, since that can move the vector's
    // elements; use it at once.
    ChangeCounts &of(const std::string &view)
    {
        const auto [it, isNew] = index_.try_emplace(view, counts_.size());
        if (isNew)
            counts_.push_back({view, {}});
        return counts_[it->second].counts;
    }
    // Ends the counter's use: the index would still point at positions that are gone.
    std::vector<ViewCounts> take() { return std::move(counts_); }

private:
    std::vector<ViewCounts> counts_;
    std::unordered_map<std::string, std::size_t> index_;
};

void count(MapComparison &comparison, const std::map<std::string, std::string> &renamedViews)
{
    Counter counter;
    // Raises the same field for the view and in the total, so the per-view counts add up to the
    // total.
    const auto add = [&](const std::string &view, std::size_t ChangeCounts::*field) {
        ++(counter.of(view).*field);
        ++(comparison.total.*field);
    };
    // Each primitive counts once, however many kinds it has: one moved and resized adds a single
    // change.
    for (const PrimitiveChange &change : comparison.primitives)
        add(change.view, change.has(PrimitiveChangeKind::Added)       ? &ChangeCounts::added
                         : change.has(PrimitiveChangeKind::Removed) ? &ChangeCounts::removed
                                                                    : &ChangeCounts::changed);
    for (const FindingChange &change : comparison.findings) {
        // The first location decides the view; a finding without locations is counted under the
        // empty name.
        std::string view = change.finding.locations.empty() ? std::string() : change.finding.locations.front().viewPath.str();
        // Only fixed findings come from the old map and carry its view names; the others already
        // use the new ones. Translating them puts a view's old and new findings under one name.
        if (const auto it = renamedViews.find(view); change.state == FindingChange::State::Fixed && it != renamedViews.end())
            view = it->second;
        add(view, change.state == FindingChange::State::New     ? &ChangeCounts::newFindings
                  : change.state == FindingChange::State::Fixed ? &ChangeCounts::fixedFindings
                                                                : &ChangeCounts::unchangedFindings);
    }
    comparison.perView = counter.take();
}

} // namespace

MapComparison compareMaps(const ComparedMap &older, const ComparedMap &newer)
{
    const MapSnapshot &was = older.snapshot;
    const MapSnapshot &is = newer.snapshot;
    // Built once for each map and shared by the view and primitive comparisons, so both agree on
    // which views correspond.
    const ViewKeys oldKeys(was);
    const ViewKeys newKeys(is);
    MapComparison comparison;
    comparison.views = compareViews(was, oldKeys, is, newKeys);
    comparison.primitives = comparePrimitives(was, oldKeys, is, newKeys);
    comparison.findings = compareFindings(older.findings, newer.findings);
    std::map<std::string, std::string> newNames; // old full name -> new one, for views that stay
    // Added and removed views have a name on one side only, so there is nothing to translate.
    for (const ViewChange &view : comparison.views)
        if (!view.added && !view.removed)
            newNames.emplace(view.oldName, view.newName);
    count(comparison, newNames);
    return comparison;
}

} // namespace mapanalyzer
