#include "analysis/MapSnapshot.h"

#include "analysis/ObjectRegistry.h"
#include "analysis/PrimCatalogue.h"
#include "analysis/ViewList.h"

#include <limits>
#include <unordered_map>

namespace mapanalyzer {

// Copies what a drawing needs out of the registry: each text once, rows of fixed size.
class MapSnapshotBuilder {
public:
    MapSnapshotBuilder(const ObjectRegistry &registry, const ViewList &views)
        : registry_(registry), views_(views), refs_(registry.textCount(), kUnset)
    {
        refs_[TextPool::kEmpty] = 0;
    }

    MapSnapshot build()
    {
        for (const TypeGroup &group : registry_.groups())
            out_.typeNames_.push_back(primitiveName(group.type));
        const std::vector<std::uint32_t> viewOfRecord = assignViews();
        placeRecords(viewOfRecord);
        out_.texts_.shrink_to_fit();
        return std::move(out_);
    }

private:
    static constexpr MapSnapshot::TextRef kUnset = std::numeric_limits<MapSnapshot::TextRef>::max();

    MapSnapshot::TextRef ref(TextId id)
    {
        if (refs_[id] == kUnset) {
            refs_[id] = static_cast<MapSnapshot::TextRef>(out_.texts_.size());
            out_.texts_ += registry_.text(id);
            out_.texts_ += '\0';
        }
        return refs_[id];
    }

    // The views in walk order, one per full name (the records only know that name), and
    // each record's view.
    std::vector<std::uint32_t> assignViews()
    {
        std::unordered_map<std::string_view, std::uint32_t> byName;
        const auto addView = [&](std::string_view name) {
            auto [it, isNew] = byName.try_emplace(name, static_cast<std::uint32_t>(out_.views_.size()));
            if (isNew)
                out_.views_.push_back({appendText(name), 0, 0});
            return it->second;
        };
        for (std::size_t v = 0; v < views_.size(); ++v)
            addView(views_.at(static_cast<ViewList::Index>(v)).fullName);
        std::vector<std::uint32_t> viewOfText(registry_.textCount(), kUnset);
        std::vector<std::uint32_t> viewOfRecord(registry_.recordCount());
        for (RecIndex i = 0; i < registry_.recordCount(); ++i) {
            const TextId name = registry_.rec(i).view;
            if (viewOfText[name] == kUnset)
                viewOfText[name] = addView(registry_.text(name));
            viewOfRecord[i] = viewOfText[name];
            ++out_.views_[viewOfRecord[i]].count;
        }
        return viewOfRecord;
    }

    MapSnapshot::TextRef appendText(std::string_view text)
    {
        const auto at = static_cast<MapSnapshot::TextRef>(out_.texts_.size());
        out_.texts_ += text;
        out_.texts_ += '\0';
        return at;
    }

    void placeRecords(const std::vector<std::uint32_t> &viewOfRecord)
    {
        std::vector<std::uint32_t> next(out_.views_.size());
        std::uint32_t first = 0;
        for (std::size_t v = 0; v < out_.views_.size(); ++v) {
            out_.views_[v].first = next[v] = first;
            first += out_.views_[v].count;
        }
        out_.primitives_.resize(registry_.recordCount());
        for (RecIndex i = 0; i < registry_.recordCount(); ++i)
            out_.primitives_[next[viewOfRecord[i]]++] = primitive(i);
    }

    MapSnapshot::Primitive primitive(RecIndex i)
    {
        const ObjectRecord &r = registry_.rec(i);
        const RecordOrigin &origin = registry_.origin(i);
        MapSnapshot::Primitive p;
        p.objectId = ref(r.id);
        p.typeText = ref(origin.typeText);
        p.typeName = origin.group;
        p.tagBegin = static_cast<std::uint32_t>(out_.tagRefs_.size());
        p.tagCount = r.tagCount;
        for (TextId tag : registry_.tags(r))
            out_.tagRefs_.push_back(ref(tag));
        p.x = r.x;
        p.y = r.y;
        p.hasWidth = origin.width.has_value();
        p.hasHeight = origin.height.has_value();
        p.width = origin.width.value_or(0);
        p.height = origin.height.value_or(0);
        p.place = origin.place;
        return p;
    }

    const ObjectRegistry &registry_;
    const ViewList &views_;
    std::vector<MapSnapshot::TextRef> refs_; // registry text id to snapshot text
    MapSnapshot out_;
};

MapSnapshot makeMapSnapshot(const ObjectRegistry &registry, const ViewList &views)
{
    return MapSnapshotBuilder(registry, views).build();
}

std::optional<std::size_t> MapSnapshot::findView(std::string_view fullName) const
{
    for (std::size_t v = 0; v < views_.size(); ++v)
        if (viewName(v) == fullName)
            return v;
    return std::nullopt;
}

std::span<const MapSnapshot::Primitive> MapSnapshot::primitives(std::size_t view) const
{
    return {primitives_.data() + views_[view].first, views_[view].count};
}

std::string_view MapSnapshot::text(TextRef ref) const
{
    return std::string_view(texts_.c_str() + ref);
}

std::vector<std::string_view> MapSnapshot::tags(const Primitive &p) const
{
    std::vector<std::string_view> out;
    out.reserve(p.tagCount);
    for (std::uint32_t k = 0; k < p.tagCount; ++k)
        out.push_back(text(tagRefs_[p.tagBegin + k]));
    return out;
}

std::optional<std::size_t> MapSnapshot::find(std::size_t view, const FindingLocation &at) const
{
    const std::span<const Primitive> all = primitives(view);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Primitive &p = all[i];
        const bool same = at.place.known()
            ? p.place.line == at.place.line && p.place.column == at.place.column
            : p.x == at.x && p.y == at.y && text(p.objectId) == at.objectId && text(p.typeText) == at.typeGuid;
        if (same)
            return i;
    }
    return std::nullopt;
}

FindingLocation MapSnapshot::location(std::size_t view, std::size_t index) const
{
    const Primitive &p = primitives(view)[index];
    FindingLocation at;
    at.kind = FindingLocation::Kind::Primitive;
    at.viewPath = viewName(view);
    at.objectId = text(p.objectId);
    at.typeGuid = text(p.typeText);
    at.typeName = typeName(p);
    at.tag = p.tagCount ? text(tagRefs_[p.tagBegin]) : std::string_view();
    at.x = p.x;
    at.y = p.y;
    if (p.hasWidth)
        at.width = p.width;
    if (p.hasHeight)
        at.height = p.height;
    at.place = p.place;
    return at;
}

} // namespace mapanalyzer
