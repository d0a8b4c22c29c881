#pragma once
#include "analysis/Finding.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mapanalyzer {

class ObjectRegistry;
class ViewList;

// Every primitive of every view as a run's walk registered it, kept after the run so that a
// view can be drawn: compact rows over one store of texts, read-only once made.
class MapSnapshot {
public:
    using TextRef = std::uint32_t; // offset into the text store; 0 is the empty text

    struct Primitive {
        TextRef objectId = 0;
        TextRef typeText = 0;     // the type key as written in the map
        std::uint32_t typeName = 0; // index into the catalogue names of the run's types
        std::uint32_t tagBegin = 0; // the tag entries, in the snapshot's tag list
        std::uint32_t tagCount = 0;
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        SourcePlace place;
        bool hasWidth = false;
        bool hasHeight = false;
    };

    std::size_t viewCount() const { return views_.size(); }
    std::string_view viewName(std::size_t view) const { return text(views_[view].fullName); }
    std::optional<std::size_t> findView(std::string_view fullName) const;
    // The view's primitives in walk order.
    std::span<const Primitive> primitives(std::size_t view) const;
    std::size_t primitiveCount() const { return primitives_.size(); }

    std::string_view text(TextRef ref) const;
    std::string_view typeName(const Primitive &p) const { return typeNames_[p.typeName]; }
    std::vector<std::string_view> tags(const Primitive &p) const;
    // The primitive of `view` a finding's location names: by its start tag when the place is
    // known, else by id, type and position.
    std::optional<std::size_t> find(std::size_t view, const FindingLocation &at) const;
    // A primitive told as a finding tells it, with its first tag entry.
    FindingLocation location(std::size_t view, std::size_t index) const;

private:
    friend class MapSnapshotBuilder;
    struct View {
        TextRef fullName = 0;
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };

    std::string texts_{'\0'};             // NUL-terminated texts end to end
    std::vector<TextRef> tagRefs_;
    std::vector<std::string> typeNames_;  // one per registry group
    std::vector<Primitive> primitives_;   // grouped by view
    std::vector<View> views_;
};

// The snapshot of a finished walk; reads the registry and the view list only.
MapSnapshot makeMapSnapshot(const ObjectRegistry &registry, const ViewList &views);

} // namespace mapanalyzer
