/*
 * Works out what changed between two analysed maps, from the snapshots and findings their runs
 * left behind. compareRuns gives the views of each map a key that can be recognised in the other
 * map, and the comparisons of views and primitives both rely on those keys. Primitives are paired
 * in passes from the strongest evidence to the weakest, and each pair is then checked for
 * differences. Findings are compared without the keys, by how often the same rule, view path,
 * object id and tag occur on each side. Counting comes last, because it reads the finished lists
 * of changes and needs to know which views were renamed.
 */
#include "session/MapComparison.h"

#include "analysis/MapSnapshot.h"
#include "session/AnalysisSession.h"

#include <algorithm>
#include <deque>
#include <map>
#include <unordered_map>

namespace mapanalyzer {

// Gives the fixed text id of a change. The empty string is returned when the value matches none of
// the cases.
std::string_view changeKindId(PrimitiveChangeKind kind)
{
    switch (kind) {
    case PrimitiveChangeKind::Added: return "added";
    case PrimitiveChangeKind::Removed: return "removed";
    case PrimitiveChangeKind::Moved: return "moved";
    case PrimitiveChangeKind::Resized: return "resized";
    case PrimitiveChangeKind::Rebound: return "rebound";
    case PrimitiveChangeKind::Retyped: return "retyped";
    case PrimitiveChangeKind::ChangedView: return "moved-to-another-view";
    case PrimitiveChangeKind::LinksChanged: return "links-changed";
    }
    return "";
}

// The same scheme for the state of a finding: one fixed word for each case, and an empty string
// when no case matches.
std::string_view findingStateId(FindingChange::State state)
{
    switch (state) {
    case FindingChange::State::New: return "new";
    case FindingChange::State::Fixed: return "fixed";
    case FindingChange::State::Unchanged: return "unchanged";
    }
    return "";
}

// The kinds are a list because one primitive can change in several ways at once, for example both
// Moved and Resized, so a caller asks for one kind rather than comparing the whole list.
bool PrimitiveChange::has(PrimitiveChangeKind kind) const
{
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

namespace {

// The views of one map with the identity they are matched by: their id where it is given
// once, else their full name.
class ViewKeys {
public:
    // Takes two passes over the views, since whether an id is unique is known only once all of
    // them are counted. The map is kept by reference and must outlive this object.
    explicit ViewKeys(const MapSnapshot &map) : map_(map)
    {
        std::unordered_map<std::string, std::size_t> idCount;
        for (std::size_t v = 0; v < map.viewCount(); ++v)
            if (!map.viewId(v).empty())
                ++idCount[std::string(map.viewId(v))];
        for (std::size_t v = 0; v < map.viewCount(); ++v) {
            const std::string id(map.viewId(v));
            // With the ids a, a and b, the first two views get "@" and their full name, the third
            // gets "#b". The prefixes keep an id from matching another view's name that happens to
            // read the same.
            keys_.push_back(!id.empty() && idCount[id] == 1 ? "#" + id : "@" + std::string(map.viewName(v)));
            // When two views end up with the same key, emplace keeps the first, so find() returns
            // the earlier one in view order.
            index_.emplace(keys_.back(), v);
        }
    }
    const std::string &key(std::size_t v) const { return keys_[v]; }
    // The key of the parent view, or an empty string for a view without one. A real key has at
    // least its prefix character, so the empty string cannot be mistaken for a parent.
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

// Lists the views that differ: first the added, renamed and moved ones in the newer map's order,
// then the removed ones in the older map's order. A view that is neither added, renamed nor moved
// is left out.
std::vector<ViewChange> compareViews(const MapSnapshot &older, const ViewKeys &oldKeys, const MapSnapshot &newer,
                                     const ViewKeys &newKeys)
{
    std::vector<ViewChange> changes;
    // Marks the older views that some newer view was matched to; what is still false after the
    // first loop was removed.
    std::vector<bool> oldSeen(older.viewCount());
    for (std::size_t v = 0; v < newer.viewCount(); ++v) {
        ViewChange change;
        change.id = newer.viewId(v);
        change.newName = newer.viewName(v);
        change.newParent = parentName(newer, v);
        change.place = newer.viewPlace(v);
        const auto was = oldKeys.find(newKeys.key(v));
        if (!was) {
            change.added = true;
        } else {
            oldSeen[*was] = true;
            change.oldName = older.viewName(*was);
            change.oldParent = parentName(older, *was);
            // Titles are compared here, not the full names stored in oldName and newName. The
            // parent is compared by key, so a parent that keeps its unique id but gets a new title
            // does not make its children count as moved.
            change.renamed = older.viewTitle(*was) != newer.viewTitle(v);
            change.moved = oldKeys.parentKey(*was) != newKeys.parentKey(v);
        }
        if (change.added || change.renamed || change.moved)
            changes.push_back(std::move(change));
    }
    // A removed view has only its old name and parent. Its place keeps the default, because places
    // in this list point into the newer map.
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

// One primitive of one map, as the matching sees it.
struct Item {
    // An index into the item's own map. The same number can mean another view in the other map, so
    // views are compared through ViewKeys.
    std::size_t view = 0;
    PrimitiveState state;
    std::optional<std::size_t> match; // the other map's item
};

// Flattens a map into one list, view by view and primitive by primitive. The position in this list
// is what Item::match refers to, so the list must not be reordered once matching has begun.
std::vector<Item> itemsOf(const MapSnapshot &map)
{
    std::vector<Item> items;
    for (std::size_t v = 0; v < map.viewCount(); ++v)
        for (std::size_t k = 0; k < map.primitiveCount(v); ++k) {
            Item item{.view = v, .state = {.where = map.location(v, k), .tags = {}, .attachedView = {}}, .match = {}};
            for (std::string_view tag : map.tags(v, k))
                item.state.tags.emplace_back(tag);
            item.state.attachedView = map.attachedView(v, k);
            items.push_back(std::move(item));
        }
    return items;
}

// Ends each tag with a separator, so that the tags a and b do not give the same text as the single
// tag ab. No tags give an empty string; one empty tag gives just the separator.
std::string joinedTags(const Item &item)
{
    std::string out;
    for (const std::string &tag : item.state.tags)
        out += tag + '\x1f';
    return out;
}

// Pairs the still unmatched items whose keys are equal, in walk order; an empty key never
// pairs.
template <typename KeyOf>
void matchBy(std::vector<Item> &older, std::vector<Item> &newer, KeyOf keyOf)
{
    // For each key, the older items waiting for a partner, oldest position first. With three older
    // items and two newer ones of the same key, the first two pairs are made in order and the
    // third older item stays free for a later pass.
    std::unordered_map<std::string, std::deque<std::size_t>> waiting;
    for (std::size_t i = 0; i < older.size(); ++i)
        if (!older[i].match)
            if (std::string key = keyOf(older[i], true); !key.empty())
                waiting[key].push_back(i);
    for (std::size_t j = 0; j < newer.size(); ++j) {
        if (newer[j].match)
            continue;
        // An empty key needs no check of its own here: none was stored above, so the lookup finds
        // nothing.
        const auto it = waiting.find(keyOf(newer[j], false));
        if (it == waiting.end() || it->second.empty())
            continue;
        // Both sides are linked before the queue is popped, because the front element is needed
        // for both. Taking it off keeps an older item from being paired twice.
        newer[j].match = it->second.front();
        older[it->second.front()].match = j;
        it->second.pop_front();
    }
}

std::unordered_map<std::string, std::size_t> idCounts(const std::vector<Item> &items)
{
    std::unordered_map<std::string, std::size_t> counts;
    for (const Item &item : items)
        if (!item.state.where.objectId.empty())
            ++counts[item.state.where.objectId];
    return counts;
}

// Runs three passes, and each sees only what the passes before it left unmatched. Their order
// decides the result: a weaker rule run first could take away a partner that the object id would
// have identified.
void matchPrimitives(std::vector<Item> &older, const ViewKeys &oldKeys, std::vector<Item> &newer,
                     const ViewKeys &newKeys)
{
    // The ids are counted over all items before any matching, so uniqueness refers to the whole
    // map and not to what is still unmatched.
    const auto oldIds = idCounts(older);
    const auto newIds = idCounts(newer);
    // First pass: the object id, if it occurs exactly once in both maps. An id found twice in the
    // older map and once in the newer one gives no key, as it cannot tell which of the two is
    // meant. This pass ignores the type, so it is the one that can lead to Retyped.
    matchBy(older, newer, [&](const Item &item, bool) {
        const std::string &id = item.state.where.objectId;
        const auto once = [&](const auto &counts) {
            const auto it = counts.find(id);
            return it != counts.end() && it->second == 1;
        };
        return !id.empty() && once(oldIds) && once(newIds) ? id : std::string();
    });
    // Second pass: the same type at the same position in the same view. The flag chooses the key
    // table, since item.view indexes the item's own map. Tags are not part of the key, so a
    // primitive that was only bound anew is still found.
    matchBy(older, newer, [&](const Item &item, bool old) {
        const FindingLocation &at = item.state.where;
        return at.typeGuid + '\x1f' + (old ? oldKeys : newKeys).key(item.view) + '\x1f' + std::to_string(at.x) + ','
            + std::to_string(at.y);
    });
    // Third pass: the same type with the same tags in the same order, in whatever view or
    // position. Items whose tags are missing or all empty give no key; otherwise unbound
    // primitives of one type would pair with each other at random.
    matchBy(older, newer, [&](const Item &item, bool) {
        const std::string tags = joinedTags(item);
        return tags.find_first_not_of('\x1f') == std::string::npos ? std::string()
                                                                   : item.state.where.typeGuid + '\x1f' + tags;
    });
}

// Collects the differences of a matched pair, in a fixed order; an empty result means unchanged.
// The views come in as keys, so a view that was renamed but keeps its unique id does not make its
// primitives ChangedView.
std::vector<PrimitiveChangeKind> kindsOf(const Item &was, const std::string &wasView, const Item &is,
                                         const std::string &isView)
{
    const FindingLocation &a = was.state.where;
    const FindingLocation &b = is.state.where;
    std::vector<PrimitiveChangeKind> kinds;
    const auto note = [&](bool changed, PrimitiveChangeKind kind) {
        if (changed)
            kinds.push_back(kind);
    };
    note(a.x != b.x || a.y != b.y, PrimitiveChangeKind::Moved);
    note(a.width != b.width || a.height != b.height, PrimitiveChangeKind::Resized);
    note(was.state.tags != is.state.tags, PrimitiveChangeKind::Rebound);
    note(a.typeGuid != b.typeGuid, PrimitiveChangeKind::Retyped);
    note(wasView != isView, PrimitiveChangeKind::ChangedView);
    note(was.state.attachedView != is.state.attachedView, PrimitiveChangeKind::LinksChanged);
    return kinds;
}

std::vector<PrimitiveChange> comparePrimitives(const MapSnapshot &older, const ViewKeys &oldKeys,
                                               const MapSnapshot &newer, const ViewKeys &newKeys)
{
    std::vector<Item> was = itemsOf(older);
    std::vector<Item> is = itemsOf(newer);
    matchPrimitives(was, oldKeys, is, newKeys);
    // Sorted by the new map's view order; a removed primitive of a view that is gone, after.
    std::vector<std::pair<std::size_t, PrimitiveChange>> ordered;
    for (const Item &item : is) {
        // Starts out as Added, which holds for an item without a match. For a matched one, kinds
        // and before are replaced below.
        PrimitiveChange change{.kinds = {PrimitiveChangeKind::Added}, .before = {}, .after = item.state,
                               .view = std::string(newer.viewName(item.view)), .place = item.state.where.place};
        if (item.match) {
            const Item &old = was[*item.match];
            change.kinds = kindsOf(old, oldKeys.key(old.view), item, newKeys.key(item.view));
            change.before = old.state;
        }
        // A matched pair without a difference has no kinds left and is dropped.
        if (!change.kinds.empty())
            ordered.emplace_back(item.view, std::move(change));
    }
    for (const Item &item : was) {
        if (item.match)
            continue;
        // The removed primitive is filed under its view in the newer map, if that view still
        // exists. If not, the sort key goes past the newer views: with 3 newer views, a primitive
        // of the lost older view 1 gets 3 + 1 = 4, behind 0 to 2.
        const auto view = newKeys.find(oldKeys.key(item.view));
        ordered.emplace_back(view ? *view : newer.viewCount() + item.view,
                             PrimitiveChange{.kinds = {PrimitiveChangeKind::Removed}, .before = item.state, .after = {},
                                             .view = std::string(view ? newer.viewName(*view) : older.viewName(item.view)),
                                             .place = view ? newer.viewPlace(*view) : SourcePlace{}});
    }
    // The sort must be stable: within one view, the added and changed primitives stay in walk
    // order, followed by the removed ones, as they were appended.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<PrimitiveChange> changes;
    for (auto &entry : ordered)
        changes.push_back(std::move(entry.second));
    return changes;
}

// What a finding involves, as baselines record it: one entry per place (rule, view, object
// id, tag); a finding without places by its text.
std::vector<std::string> findingEntries(const Finding &finding)
{
    const std::string rule(ruleId(finding.rule));
    std::vector<std::string> entries;
    for (const FindingLocation &at : finding.locations)
        entries.push_back(rule + '\x1f' + at.viewPath + '\x1f' + at.objectId + '\x1f' + at.tag);
    // Without this entry a finding that has no places would need nothing, and take() would accept
    // it whatever the other map holds.
    if (entries.empty())
        entries.push_back(rule + '\x1f' + finding.message);
    return entries;
}

// The entries of a map's findings with how often each occurs: a baseline of that map.
class FindingOccurrences {
public:
    explicit FindingOccurrences(const std::vector<Finding> &findings)
    {
        for (const Finding &finding : findings)
            for (std::string &entry : findingEntries(finding))
                ++left_[std::move(entry)];
    }
    // Whether every place of the finding still has an occurrence; if so, uses them up, so
    // that a pasted copy beyond the recorded ones is not known.
    bool take(const Finding &finding)
    {
        // Adds up the finding's own entries first, so one that lists the same entry twice needs
        // two occurrences. Checking and subtracting are separate loops: with one occurrence left
        // and two needed, it is refused and nothing has been used up.
        std::unordered_map<std::string, std::size_t> needed;
        for (std::string &entry : findingEntries(finding))
            ++needed[std::move(entry)];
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
    // Earlier findings take the occurrences first: if the older map has a finding once and the
    // newer one has it twice, the first is Unchanged and the second New. A finding that gains a
    // place is New, yet the older one is not Fixed, because the newer places still cover it.
    std::vector<FindingChange> changes;
    FindingOccurrences was(older);
    for (const Finding &finding : newer)
        changes.push_back({was.take(finding) ? FindingChange::State::Unchanged : FindingChange::State::New, finding});
    FindingOccurrences is(newer);
    for (const Finding &finding : older)
        if (!is.take(finding))
            changes.push_back({FindingChange::State::Fixed, finding});
    return changes;
}

// Keeps one set of counts per view name, in the order the names first turn up; the index gives
// each name's position in the list.
class Counter {
public:
    // The reference is good until the next call, which may add a view and make the vector move its
    // elements.
    ChangeCounts &of(const std::string &view)
    {
        const auto [it, isNew] = index_.try_emplace(view, counts_.size());
        if (isNew)
            counts_.push_back({view, {}});
        return counts_[it->second].counts;
    }
    // Hands the list over while the index still holds the old positions, so of() must not be
    // called afterwards.
    std::vector<ViewCounts> take() { return std::move(counts_); }

private:
    std::vector<ViewCounts> counts_;
    std::unordered_map<std::string, std::size_t> index_;
};

// Fills the totals and the counts per view together. A primitive counts once however many kinds it
// has: one that was moved and resized adds 1 to changed.
void count(MapComparison &comparison, const std::map<std::string, std::string> &renamedViews)
{
    Counter counter;
    // Takes a pointer to the counter to raise, so the view and the total go up in the same step
    // and cannot drift apart.
    const auto add = [&](const std::string &view, std::size_t ChangeCounts::*field) {
        ++(counter.of(view).*field);
        ++(comparison.total.*field);
    };
    for (const PrimitiveChange &change : comparison.primitives)
        add(change.view, change.has(PrimitiveChangeKind::Added)       ? &ChangeCounts::added
                         : change.has(PrimitiveChangeKind::Removed) ? &ChangeCounts::removed
                                                                    : &ChangeCounts::changed);
    for (const FindingChange &change : comparison.findings) {
        // A finding is counted under the view of its first place, even if it has places in others;
        // one without places goes under the empty name. Fixed findings come from the older map and
        // carry its view names, so these are translated to put them under the same view as its new
        // findings.
        std::string view = change.finding.locations.empty() ? std::string() : change.finding.locations.front().viewPath;
        if (const auto it = renamedViews.find(view); change.state == FindingChange::State::Fixed && it != renamedViews.end())
            view = it->second;
        add(view, change.state == FindingChange::State::New     ? &ChangeCounts::newFindings
                  : change.state == FindingChange::State::Fixed ? &ChangeCounts::fixedFindings
                                                                : &ChangeCounts::unchangedFindings);
    }
    comparison.perView = counter.take();
}

} // namespace

// Both runs must have left a snapshot, as the pointers are dereferenced unchecked. The key tables
// refer to the snapshots, which the two results keep alive during the call.
MapComparison compareRuns(const RunResult &older, const RunResult &newer)
{
    const MapSnapshot &was = *older.snapshot;
    const MapSnapshot &is = *newer.snapshot;
    const ViewKeys oldKeys(was);
    const ViewKeys newKeys(is);
    MapComparison comparison;
    comparison.views = compareViews(was, oldKeys, is, newKeys);
    comparison.primitives = comparePrimitives(was, oldKeys, is, newKeys);
    comparison.findings = compareFindings(older.findings, newer.findings);
    std::map<std::string, std::string> newNames; // old full name -> new one, for views that stay
    for (const ViewChange &view : comparison.views)
        if (!view.added && !view.removed)
            newNames.emplace(view.oldName, view.newName);
    count(comparison, newNames);
    return comparison;
}

} // namespace mapanalyzer
