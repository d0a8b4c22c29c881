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
struct TMyRec {
    std::uint32_t tagBegin = 0;
    std::uint32_t tagCount = 0;
    TextId Vid = TextPool::kEmpty;
    std::int32_t X = 0;
    std::int32_t Y = 0;
    TextId ID = TextPool::kEmpty;
    TextId Transformation = TextPool::kEmpty;
    bool Flag = false;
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
};

// The records of one primitive type, in walk order until the inventory sorts them.
struct TPrimGroup {
    Guid PrimGuid;
    std::vector<RecIndex> Recs;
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
    };
    // Registers one primitive; tags are stored with the short tag GUID form.
    void AddObject(const NewObject &object);

    std::vector<TPrimGroup> &groups() { return groups_; }
    const std::vector<TPrimGroup> &groups() const { return groups_; }
    TMyRec &rec(RecIndex i) { return records_[i]; }
    const TMyRec &rec(RecIndex i) const { return records_[i]; }
    std::size_t recordCount() const { return records_.size(); }
    const RecordOrigin &origin(RecIndex i) const { return origins_[i]; }
    std::span<const TextId> tags(const TMyRec &r) const { return {tagStore_.data() + r.tagBegin, r.tagCount}; }
    const std::string &text(TextId id) const { return texts_.text(id); }
    // The first tag entry, or the empty text for a record without entries.
    const std::string &firstTag(const TMyRec &r) const { return text(r.tagCount ? tagStore_[r.tagBegin] : TextPool::kEmpty); }
    std::size_t textCount() const { return texts_.size(); }

private:
    TextPool texts_;
    std::vector<TextId> tagStore_;
    std::vector<TMyRec> records_;
    std::vector<RecordOrigin> origins_;
    std::vector<TextId> groupTypeTexts_; // each group's type as first written
    std::vector<TPrimGroup> groups_;
    std::unordered_map<Guid, std::size_t, GuidHash> groupOfType_;
    TextId lastVid_ = TextPool::kEmpty;
};

} // namespace mapanalyzer
