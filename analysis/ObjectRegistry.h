#pragma once
#include "analysis/Finding.h"
#include "analysis/TextPool.h"
#include "map/Guid.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace mapanalyzer {

using TextId = TextPool::Id;

// One registered primitive. Texts are interned in the registry's pool; the tag entries
// live in the registry's tag store.
struct ObjectRecord {
    std::uint32_t tagBegin = 0;
    std::uint32_t tagCount = 0;
    TextId view = TextPool::kEmpty;
    std::int32_t x = 0;
    std::int32_t y = 0;
    TextId id = TextPool::kEmpty;
    TextId transformation = TextPool::kEmpty;
};
using RecIndex = std::uint32_t;

// Where a record comes from, kept apart from the records the searches scan: what a finding
// tells about a primitive beyond the report's text.
struct RecordOrigin {
    TextId typeText = TextPool::kEmpty; // the type key as written in the map
    std::uint32_t group = 0;            // its registry group
    std::optional<std::int32_t> width;  // from the Rect, when it gives one
    std::optional<std::int32_t> height;
    SourcePlace place;
    TextId attachedView = TextPool::kEmpty; // the view its AttachedView links to, as the run reads it
};

// The records of one primitive type, in walk order.
struct TypeGroup {
    Guid type;
    std::vector<RecIndex> records;
};

// The object registry of one run: groups in the order their types were first met.
class ObjectRegistry {
public:
    struct NewObject {
        Guid type;
        std::span<const std::string> tags;
        std::string_view vid;
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::string_view id;
        std::string_view transformation;
        std::string_view typeText; // the type key as written
        std::optional<std::int32_t> width;
        std::optional<std::int32_t> height;
        SourcePlace place;
        std::string_view attachedView;
    };
    // Room for about `records` primitives, so that a large map's records are not copied as
    // they grow.
    void reserve(std::size_t records);
    // Registers one primitive; tags are stored with the short tag GUID form.
    void addObject(const NewObject &object);

    const std::vector<TypeGroup> &groups() const { return groups_; }
    const ObjectRecord &rec(RecIndex i) const { return records_[i]; }
    std::size_t recordCount() const { return records_.size(); }
    const RecordOrigin &origin(RecIndex i) const { return origins_[i]; }
    std::span<const TextId> tags(const ObjectRecord &r) const { return {tagStore_.data() + r.tagBegin, r.tagCount}; }
    std::string_view text(TextId id) const { return texts_.text(id); }
    // The first tag entry, or the empty text for a record without entries.
    std::string_view firstTag(const ObjectRecord &r) const { return text(r.tagCount ? tagStore_[r.tagBegin] : TextPool::kEmpty); }
    std::size_t textCount() const { return texts_.size(); }
    // Moves every record's place, after the map was changed around them.
    void movePlaces(const std::function<SourcePlace(SourcePlace)> &move);
    // Every group's records in walk order, as a report may reorder them.
    std::vector<std::vector<RecIndex>> walkOrder() const;

private:
    TextPool texts_;
    std::vector<TextId> tagStore_;
    std::vector<ObjectRecord> records_;
    std::vector<RecordOrigin> origins_;
    std::vector<TextId> groupTypeTexts_; // each group's type as first written
    std::vector<TypeGroup> groups_;
    std::unordered_map<Guid, std::size_t, GuidHash> groupOfType_;
    TextId lastVid_ = TextPool::kEmpty;
};

} // namespace mapanalyzer
