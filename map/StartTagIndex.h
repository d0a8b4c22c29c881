#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace mapanalyzer {

// Line and column of every "<Object" and "<Container" start tag in a map's decoded text,
// taken before the parse changes the text in place. Lines count '\n' as the error
// positions do; columns count characters (UTF-8 sequences), both from 1.
class StartTagIndex {
public:
    struct Place {
        std::uint32_t line = 0;
        std::uint32_t column = 0;
    };

    void build(std::string_view text);
    void clear()
    {
        tags_.clear();
        next_ = 0;
    }
    // How many Object and Container start tags there are.
    std::size_t size() const { return tags_.size(); }
    // The place of the start tag whose '<' stands at `offset`; {0, 0} when none does.
    // Asked in document order, each answer costs a step from the previous one.
    Place find(std::size_t offset) const;

private:
    struct Tag {
        std::size_t offset;
        Place place;
    };
    std::vector<Tag> tags_; // in text order
    mutable std::size_t next_ = 0; // where the previous answer's successor stands
};

} // namespace mapanalyzer
