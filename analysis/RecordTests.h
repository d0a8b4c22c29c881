/*
 * Answers questions about a record's tag entries by comparing interned text ids, so no characters
 * are compared.
 */
#pragma once
#include "analysis/ObjectRegistry.h"

#include <algorithm>

namespace mapanalyzer {

// Tests on one object record's tag entries; an empty text equals an empty entry.
class RecordTests {
public:
    explicit RecordTests(const ObjectRegistry &registry) : registry_(registry) {}

    // True also for a record without entries, because all_of holds on an empty range.
    bool tagsAllEmpty(const ObjectRecord &r) const
    {
        const auto tags = registry_.tags(r);
        return std::all_of(tags.begin(), tags.end(), [](TextId t) { return t == TextPool::kEmpty; });
    }
    // A record without entries counts as unbound too. With entries {A, empty} this is true while
    // tagsAllEmpty() is false.
    bool hasUnboundTag(const ObjectRecord &r) const
    {
        const auto tags = registry_.tags(r);
        return tags.empty() || std::find(tags.begin(), tags.end(), TextPool::kEmpty) != tags.end();
    }
    bool hasTag(const ObjectRecord &r, TextId tag) const
    {
        const auto tags = registry_.tags(r);
        return std::find(tags.begin(), tags.end(), tag) != tags.end();
    }
    // An empty `list` gives false.
    bool hasAnyTag(const ObjectRecord &r, std::span<const TextId> list) const
    {
        return std::any_of(list.begin(), list.end(), [&](TextId t) { return hasTag(r, t); });
    }

private:
    const ObjectRegistry &registry_;
};

} // namespace mapanalyzer
