/*
 * Keeps a walk's primitives available by view after the run. The constructor takes over the
 * registry, names its type groups and has indexByView() merge the walked views by full name and
 * group the record indices by view in byView_. The accessors turn a view and a position in it into
 * a record index through record(), then read the registry. The string views they return point into
 * the registry's texts, so they must not outlive the snapshot.
 */
#include "analysis/MapSnapshot.h"

#include "analysis/PrimCatalogue.h"
#include "analysis/PrimitiveLocation.h"

#include <limits>
#include <unordered_map>

namespace mapanalyzer {

MapSnapshot::MapSnapshot(ObjectRegistry registry, const ViewList &views) : registry_(std::move(registry))
{
    // Reads the member, since the parameter has been moved from. typeNames_ runs parallel to the
    // registry's groups, so a record's origin.group indexes it directly.
    for (const TypeGroup &group : registry_.groups())
        typeNames_.push_back(primitiveName(group.type));
    indexByView(views);
}

void MapSnapshot::indexByView(const ViewList &walked)
{
    constexpr std::uint32_t kUnset = std::numeric_limits<std::uint32_t>::max();
    // The views the walk met, then any name only a record gives; each name once.
    std::unordered_map<std::string, std::uint32_t> byName;
    // The size passed in is the index the view will get if the name is new; for a known name
    // try_emplace leaves the old index alone.
    const auto viewNamed = [&](const std::string &name) {
        auto [it, isNew] = byName.try_emplace(name, static_cast<std::uint32_t>(views_.size()));
        if (isNew)
            views_.push_back({name, 0, 0, {}, {}, {}, kNoParent});
        return it->second;
    };
    // Translates a walked index into an index of views_. They differ once a full name repeats:
    // title "B : C" under "A" and title "C" under "A : B" both give "A : B : C".
    std::vector<std::uint32_t> ofWalked(walked.size());
    for (std::size_t v = 0; v < walked.size(); ++v) {
        const ViewRecord &record = walked.at(static_cast<ViewList::Index>(v));
        const std::size_t known = views_.size();
        ofWalked[v] = viewNamed(record.fullName);
        // The name was there already: the first view that had it keeps its title, id and place.
        if (views_.size() == known)
            continue;
        View &view = views_.back();
        view.title = record.name;
        view.id = record.id;
        view.place = record.place;
    }
    // Needs ofWalked complete, as sub-views come later in the walk than their parent. The first
    // parent found stays, and a view is never made its own parent.
    for (std::size_t v = 0; v < walked.size(); ++v)
        for (std::uint32_t sub : walked.at(static_cast<ViewList::Index>(v)).subViews)
            if (views_[ofWalked[sub]].parent == kNoParent && ofWalked[sub] != ofWalked[v])
                views_[ofWalked[sub]].parent = ofWalked[v];
    // Remembers the view for each text id, so the name is copied and hashed once per distinct text
    // and not once per record.
    std::vector<std::uint32_t> viewOfText(registry_.textCount(), kUnset);
    std::vector<std::uint32_t> viewOfRecord(registry_.recordCount());
    for (RecIndex i = 0; i < registry_.recordCount(); ++i) {
        const TextId name = registry_.rec(i).view;
        if (viewOfText[name] == kUnset)
            viewOfText[name] = viewNamed(std::string(registry_.text(name)));
        viewOfRecord[i] = viewOfText[name];
        ++views_[viewOfRecord[i]].count;
    }
    // Counting sort: counts 2, 0, 3 give first = 0, 2, 2, and next[v] moves on from there as
    // records are placed. Going through the records by rising index keeps walk order within a
    // view.
    std::vector<std::uint32_t> next(views_.size());
    std::uint32_t first = 0;
    for (std::size_t v = 0; v < views_.size(); ++v) {
        views_[v].first = next[v] = first;
        first += views_[v].count;
    }
    byView_.resize(registry_.recordCount());
    for (RecIndex i = 0; i < registry_.recordCount(); ++i)
        byView_[next[viewOfRecord[i]]++] = i;
}

std::optional<std::size_t> MapSnapshot::findView(std::string_view fullName) const
{
    for (std::size_t v = 0; v < views_.size(); ++v)
        if (viewName(v) == fullName)
            return v;
    return std::nullopt;
}

FindingLocation MapSnapshot::location(std::size_t view, std::size_t index) const
{
    const RecIndex i = record(view, index);
    const ObjectRecord &r = registry_.rec(i);
    const TextId firstTag = r.tagCount ? registry_.tags(r).front() : TextPool::kEmpty;
    LocationTexts shared(registry_);
    return primitiveLocation(registry_, i, firstTag, typeNames_[registry_.origin(i).group], shared);
}

std::vector<std::string_view> MapSnapshot::tags(std::size_t view, std::size_t index) const
{
    std::vector<std::string_view> out;
    for (TextId tag : registry_.tags(registry_.rec(record(view, index))))
        out.push_back(registry_.text(tag));
    return out;
}

PrimitiveFacts MapSnapshot::facts(std::size_t view, std::size_t index) const
{
    const RecIndex i = record(view, index);
    const ObjectRecord &r = registry_.rec(i);
    const RecordOrigin &origin = registry_.origin(i);
    return {.objectId = registry_.text(r.id), .typeGuid = registry_.text(origin.typeText),
            .attachedView = registry_.text(origin.attachedView), .tags = registry_.tags(r), .x = r.x, .y = r.y,
            .width = origin.width, .height = origin.height, .place = origin.place};
}

std::optional<std::size_t> MapSnapshot::viewParent(std::size_t view) const
{
    if (views_[view].parent == kNoParent)
        return std::nullopt;
    return views_[view].parent;
}

std::string_view MapSnapshot::attachedView(std::size_t view, std::size_t index) const
{
    return registry_.text(registry_.origin(record(view, index)).attachedView);
}

std::optional<std::size_t> MapSnapshot::find(std::size_t view, const FindingLocation &at) const
{
    for (std::size_t k = 0; k < primitiveCount(view); ++k) {
        const RecIndex i = record(view, k);
        const ObjectRecord &r = registry_.rec(i);
        const RecordOrigin &origin = registry_.origin(i);
        // A known place decides alone, even if id or position differ. Otherwise all four values
        // must agree, and the first match wins when several primitives do.
        const bool same = at.place.known()
            ? origin.place.line == at.place.line && origin.place.column == at.place.column
            : r.x == at.x && r.y == at.y && registry_.text(r.id) == at.objectId
                && registry_.text(origin.typeText) == at.typeGuid;
        if (same)
            return k;
    }
    return std::nullopt;
}

} // namespace mapanalyzer
