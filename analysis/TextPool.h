#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mapanalyzer {

// Interned texts: equal texts get equal ids, so exact comparisons become integer compares.
// Id 0 is always the empty text. Open addressing keeps a lookup to one probe in most cases
// and costs no allocation per text beyond the text itself.
class TextPool {
public:
    using Id = std::uint32_t;
    static constexpr Id kEmpty = 0;

    TextPool()
    {
        texts_.emplace_back();
        hashes_.push_back(hashOf({}));
        slots_.assign(1024, kFree);
    }

    Id intern(std::string_view text)
    {
        if (text.empty())
            return kEmpty;
        const std::size_t hash = hashOf(text);
        std::size_t slot = hash & (slots_.size() - 1);
        for (; slots_[slot] != kFree; slot = (slot + 1) & (slots_.size() - 1)) {
            const Id id = slots_[slot];
            if (hashes_[id] == hash && texts_[id] == text)
                return id;
        }
        const Id id = static_cast<Id>(texts_.size());
        texts_.emplace_back(text);
        hashes_.push_back(hash);
        slots_[slot] = id;
        if (texts_.size() * 2 > slots_.size())
            grow();
        return id;
    }
    const std::string &text(Id id) const { return texts_[id]; }
    std::size_t size() const { return texts_.size(); }

private:
    static constexpr Id kFree = ~Id(0);
    static std::size_t hashOf(std::string_view text) { return std::hash<std::string_view>{}(text); }

    void grow()
    {
        slots_.assign(slots_.size() * 2, kFree);
        for (Id id = 1; id < texts_.size(); ++id) {
            std::size_t slot = hashes_[id] & (slots_.size() - 1);
            while (slots_[slot] != kFree)
                slot = (slot + 1) & (slots_.size() - 1);
            slots_[slot] = id;
        }
    }

    std::deque<std::string> texts_;
    std::vector<std::size_t> hashes_;
    std::vector<Id> slots_;
};

} // namespace mapanalyzer
