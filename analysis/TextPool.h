#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

namespace mapanalyzer {

// Interned texts: equal texts get equal ids, so exact comparisons become integer compares.
// Id 0 is always the empty text.
class TextPool {
public:
    using Id = std::uint32_t;
    static constexpr Id kEmpty = 0;

    TextPool()
    {
        texts_.emplace_back();
        ids_.emplace(std::string_view(texts_.front()), kEmpty);
    }

    Id intern(std::string_view text)
    {
        if (text.empty())
            return kEmpty;
        if (auto it = ids_.find(text); it != ids_.end())
            return it->second;
        const Id id = static_cast<Id>(texts_.size());
        const std::string &stored = texts_.emplace_back(text);
        ids_.emplace(std::string_view(stored), id);
        return id;
    }
    const std::string &text(Id id) const { return texts_[id]; }
    std::size_t size() const { return texts_.size(); }

private:
    std::deque<std::string> texts_; // a deque keeps every stored text where it is
    std::unordered_map<std::string_view, Id> ids_;
};

} // namespace mapanalyzer
