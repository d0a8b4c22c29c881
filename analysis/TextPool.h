#pragma once
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mapanalyzer {

// Interned texts: equal texts get equal ids, so exact comparisons become integer compares.
// Id 0 is always the empty text. Open addressing keeps a lookup to one probe in most cases,
// and the texts are stored one after another in large blocks: a map's hundred thousand ids
// and tags cost a few dozen allocations, not one each. A text stays where it was stored for
// the pool's life, moves included.
class TextPool {
public:
    using Id = std::uint32_t;
    static constexpr Id kEmpty = 0;

    TextPool()
    {
        texts_.emplace_back();
        slots_.assign(1024, kFree);
    }
    TextPool(TextPool &&) = default;
    TextPool &operator=(TextPool &&) = default;
    // A copy's texts would still be this pool's.
    TextPool(const TextPool &) = delete;
    TextPool &operator=(const TextPool &) = delete;

    Id intern(std::string_view text)
    {
        if (text.empty())
            return kEmpty;
        const auto hash = static_cast<std::uint32_t>(hashOf(text));
        std::size_t slot = hash & (slots_.size() - 1);
        for (; slots_[slot] != kFree; slot = (slot + 1) & (slots_.size() - 1)) {
            const Id id = idIn(slots_[slot]);
            if (hashIn(slots_[slot]) == hash && texts_[id] == text)
                return id;
        }
        const Id id = static_cast<Id>(texts_.size());
        texts_.push_back(store(text));
        slots_[slot] = (std::uint64_t{hash} << 32) | id;
        if (texts_.size() * 2 > slots_.size())
            grow();
        return id;
    }
    std::string_view text(Id id) const { return texts_[id]; }
    std::size_t size() const { return texts_.size(); }

private:
    // A slot holds an id and the low half of its text's hash: a probe compares hashes without
    // reaching for the text, which on a large map is a cache miss, and growing rehashes nothing.
    static constexpr std::uint64_t kFree = ~std::uint64_t(0);
    static Id idIn(std::uint64_t entry) { return static_cast<Id>(entry); }
    static std::uint32_t hashIn(std::uint64_t entry) { return static_cast<std::uint32_t>(entry >> 32); }
    static std::size_t hashOf(std::string_view text) { return std::hash<std::string_view>{}(text); }

    void grow()
    {
        std::vector<std::uint64_t> old(slots_.size() * 2, kFree);
        old.swap(slots_);
        for (const std::uint64_t entry : old) {
            if (entry == kFree)
                continue;
            std::size_t slot = hashIn(entry) & (slots_.size() - 1);
            while (slots_[slot] != kFree)
                slot = (slot + 1) & (slots_.size() - 1);
            slots_[slot] = entry;
        }
    }

    std::string_view store(std::string_view text)
    {
        if (text.size() > room_) {
            const std::size_t size = std::max(kBlock, text.size());
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
            free_ = blocks_.back().get();
            room_ = size;
        }
        std::memcpy(free_, text.data(), text.size());
        const std::string_view stored(free_, text.size());
        free_ += text.size();
        room_ -= text.size();
        return stored;
    }

    static constexpr std::size_t kBlock = std::size_t(64) << 10;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char *free_ = nullptr;
    std::size_t room_ = 0;
    std::vector<std::string_view> texts_;
    std::vector<std::uint64_t> slots_;
};

} // namespace mapanalyzer
