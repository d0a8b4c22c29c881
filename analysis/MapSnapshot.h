#pragma once
#include "analysis/Finding.h"
#include "analysis/ObjectRegistry.h"
#include "analysis/ViewList.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mapanalyzer {

// What a primitive is, as texts of the snapshot that holds it: reading it copies nothing, so
// a whole map's primitives can be looked at one by one.
struct PrimitiveFacts {
    std::string_view objectId;
    std::string_view typeGuid;     // as written in the map
    std::string_view attachedView; // empty when it links to none
    std::span<const TextId> tags;  // every tag entry; MapSnapshot::text reads them
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::optional<std::int32_t> width;
    std::optional<std::int32_t> height;
    SourcePlace place;
};

// Every primitive of every view as a run's walk registered it, kept after the run so that a
// view can be drawn. It takes over the walk's registry and view list, which the run no
// longer needs, and adds only an index of the records by view: no record is copied.
class MapSnapshot {
public:
    MapSnapshot(ObjectRegistry registry, const ViewList &views);

    // Views by full name (records know only that name), in walk order.
    std::size_t viewCount() const { return views_.size(); }
    std::string_view viewName(std::size_t view) const { return views_[view].name; }
    std::optional<std::size_t> findView(std::string_view fullName) const;
    // The view's own title, id, start tag and parent (nullopt for the root and for a name only
    // records give) as the first walked view of that full name has them.
    std::string_view viewTitle(std::size_t view) const { return views_[view].title; }
    std::string_view viewId(std::size_t view) const { return views_[view].id; }
    SourcePlace viewPlace(std::size_t view) const { return views_[view].place; }
    std::optional<std::size_t> viewParent(std::size_t view) const;

    // The view's primitives in walk order, each told as a finding tells it (first tag entry).
    std::size_t primitiveCount(std::size_t view) const { return views_[view].count; }
    FindingLocation location(std::size_t view, std::size_t index) const;
    std::vector<std::string_view> tags(std::size_t view, std::size_t index) const;
    PrimitiveFacts facts(std::size_t view, std::size_t index) const;
    std::string_view text(TextId id) const { return registry_.text(id); }
    // The view the primitive's AttachedView links to; empty when it links to none.
    std::string_view attachedView(std::size_t view, std::size_t index) const;
    // The primitive of `view` a finding's location names: by its start tag when the place is
    // known, else by id, type and position.
    std::optional<std::size_t> find(std::size_t view, const FindingLocation &at) const;

private:
    static constexpr std::uint32_t kNoParent = 0xFFFFFFFFu;
    struct View {
        std::string name;
        std::uint32_t first = 0; // into byView_
        std::uint32_t count = 0;
        std::string title;
        std::string id;
        SourcePlace place;
        std::uint32_t parent = kNoParent;
    };
    RecIndex record(std::size_t view, std::size_t index) const { return byView_[views_[view].first + index]; }
    void indexByView(const ViewList &walked);

    ObjectRegistry registry_;
    std::vector<RecIndex> byView_; // record indices grouped by view
    std::vector<View> views_;
    std::vector<std::string> typeNames_; // the catalogue name of each registry group
};

} // namespace mapanalyzer
