#include "analysis/SharedTagSort.h"

#include <algorithm>
#include <memory_resource>
#include <set>
#include <unordered_map>

namespace mapanalyzer {
namespace {

class SharedTagSorter {
    // Every set's nodes come from one arena: a large group holds a node per record and tag,
    // and a swap only moves nodes between sets.
    using Positions = std::pmr::set<std::ptrdiff_t>;

public:
    SharedTagSorter(const ObjectRegistry &registry, std::vector<RecIndex> &recs) : recs_(recs)
    {
        const std::size_t n = recs.size();
        local_.resize(n);
        tagBegin_.resize(n + 1);
        std::unordered_map<TextId, std::uint32_t> tagIndex;
        for (std::size_t p = 0; p < n; ++p) {
            local_[p] = static_cast<std::uint32_t>(p);
            tagBegin_[p] = static_cast<std::uint32_t>(tags_.size());
            for (TextId t : registry.tags(registry.rec(recs[p]))) {
                const auto [it, isNew] = tagIndex.try_emplace(t, static_cast<std::uint32_t>(positions_.size()));
                if (isNew)
                    positions_.emplace_back(&nodes_);
                // a tag listed twice in one record is one tag here
                if (positions_[it->second].insert(static_cast<std::ptrdiff_t>(p)).second)
                    tags_.push_back(it->second);
            }
        }
        tagBegin_[n] = static_cast<std::uint32_t>(tags_.size());
        original_.assign(recs.begin(), recs.end());
    }

    void sort()
    {
        std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>> ranges{{0, static_cast<std::ptrdiff_t>(local_.size()) - 1}};
        while (!ranges.empty()) {
            auto [low, high] = ranges.back();
            ranges.pop_back();
            std::ptrdiff_t up;
            do {
                up = low;
                std::ptrdiff_t down = high;
                pivot_ = local_[static_cast<std::size_t>((low + high) / 2)];
                pivotPos_ = (low + high) / 2;
                do {
                    down = nearestSharingAtOrBelow(down);
                    if (up <= down) {
                        if (up != down)
                            swapPositions(up, down);
                        ++up;
                        --down;
                    }
                } while (up <= down);
                if (low < down)
                    ranges.emplace_back(low, down);
                low = up;
            } while (up < high);
        }
        for (std::size_t p = 0; p < local_.size(); ++p)
            recs_[p] = original_[local_[p]];
    }

private:
    // The highest position <= j holding the pivot or a record that shares a tag with it.
    std::ptrdiff_t nearestSharingAtOrBelow(std::ptrdiff_t j) const
    {
        std::ptrdiff_t best = pivotPos_ <= j ? pivotPos_ : -1;
        for (std::uint32_t k = tagBegin_[pivot_]; k < tagBegin_[pivot_ + 1]; ++k) {
            const Positions &at = positions_[tags_[k]];
            auto it = at.upper_bound(j);
            if (it != at.begin())
                best = std::max(best, *std::prev(it));
        }
        return best;
    }

    // The positions move from set to set as nodes, so a swap allocates nothing.
    void swapPositions(std::ptrdiff_t i, std::ptrdiff_t j)
    {
        const std::uint32_t a = local_[static_cast<std::size_t>(i)];
        const std::uint32_t b = local_[static_cast<std::size_t>(j)];
        // Both records' positions come out before any goes back: a tag they share holds both.
        moving_.clear();
        for (std::uint32_t k = tagBegin_[a]; k < tagBegin_[a + 1]; ++k)
            moving_.push_back({tags_[k], positions_[tags_[k]].extract(i), j});
        for (std::uint32_t k = tagBegin_[b]; k < tagBegin_[b + 1]; ++k)
            moving_.push_back({tags_[k], positions_[tags_[k]].extract(j), i});
        for (Move &move : moving_) {
            move.node.value() = move.to;
            positions_[move.tag].insert(std::move(move.node));
        }
        std::swap(local_[static_cast<std::size_t>(i)], local_[static_cast<std::size_t>(j)]);
        if (a == pivot_)
            pivotPos_ = j;
        else if (b == pivot_)
            pivotPos_ = i;
    }

    struct Move {
        std::uint32_t tag;
        Positions::node_type node;
        std::ptrdiff_t to;
    };

    std::pmr::monotonic_buffer_resource nodes_;
    std::vector<RecIndex> &recs_;
    std::vector<RecIndex> original_;
    std::vector<std::uint32_t> local_;    // position -> record (its position before sorting)
    std::vector<std::uint32_t> tagBegin_; // record -> its distinct tags in tags_
    std::vector<std::uint32_t> tags_;
    std::vector<Positions> positions_; // tag -> positions of the records holding it
    std::vector<Move> moving_;
    std::uint32_t pivot_ = 0;
    std::ptrdiff_t pivotPos_ = 0;
};

} // namespace

void sortBySharedTag(const ObjectRegistry &registry, std::vector<RecIndex> &recs)
{
    if (recs.size() < 2)
        return;
    SharedTagSorter(registry, recs).sort();
}

} // namespace mapanalyzer
