#include "analysis/RecordSearch.h"

#include "analysis/RecordTests.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace mapanalyzer {

// Who each key can find, in report order, so that a search visits only its candidates: one
// list per key, all lists in one array. A listed candidate leaves its list for good, since
// records are only ever added to a search's listed ones; so a search uses up its lists.
class RecordSearch::Postings {
public:
    void reset(std::size_t keys)
    {
        begin_.assign(keys + 1, 0);
        pending_.clear();
        usedUp_ = false;
    }
    // Until finish, begin_[key + 1] counts the candidates of `key`.
    void add(std::uint32_t key, Candidate c)
    {
        ++begin_[key + 1];
        pending_.emplace_back(key, c);
    }
    // Lays the lists out; each keeps the order in which its candidates were added.
    void finish()
    {
        for (std::size_t k = 1; k < begin_.size(); ++k)
            begin_[k] += begin_[k - 1];
        begin_.pop_back();
        end_ = begin_;
        items_.resize(pending_.size());
        for (const auto &[key, c] : pending_)
            items_[end_[key]++] = c;
        pending_.clear();
        pending_.shrink_to_fit();
        shared_.assign(begin_.size(), false);
        for (std::size_t k = 0; k < begin_.size(); ++k)
            shared_[k] = end_[k] - begin_[k] >= 2;
    }
    // Whether `key` has two candidates or more: a search for any other key finds at most one
    // record, which is no finding.
    bool shared(std::uint32_t key) const { return key < shared_.size() && shared_[key]; }

    // The candidates of `key` not yet listed; the listed ones leave the list.
    std::span<const Candidate> unlisted(std::uint32_t key, const std::vector<std::uint8_t> &listed)
    {
        std::uint32_t kept = begin_[key];
        for (std::uint32_t i = begin_[key]; i < end_[key]; ++i)
            if (!listed[items_[i].rec])
                items_[kept++] = items_[i];
        end_[key] = kept;
        return {items_.data() + begin_[key], kept - begin_[key]};
    }

    bool usedUp() const { return usedUp_; }
    void useUp() { usedUp_ = true; }

private:
    std::vector<std::uint32_t> begin_, end_;
    std::vector<Candidate> items_;
    std::vector<std::pair<std::uint32_t, Candidate>> pending_;
    std::vector<bool> shared_; // a bit per key keeps the common singleton case in cache
    bool usedUp_ = true;       // nothing laid out yet
};

namespace {

struct Spot {
    std::int32_t x, y;
    TextId transformation, vid;
    bool operator==(const Spot &) const = default;
};
struct SpotHash {
    std::size_t operator()(const Spot &s) const noexcept
    {
        std::size_t h = static_cast<std::uint32_t>(s.x);
        h = h * 1000003u ^ static_cast<std::uint32_t>(s.y);
        h = h * 1000003u ^ s.transformation;
        return h * 1000003u ^ s.vid;
    }
};

// Numbers the distinct spots from 0 in the order they are first met. Open addressing with no
// node per spot: a large map has about as many spots as primitives.
class SpotNumbers {
public:
    // `most`: how many spots there can be at most; the table never grows past it.
    explicit SpotNumbers(std::size_t most) : bits_(std::bit_width(most * 2 + 15)), slots_(std::size_t(1) << bits_, kFree)
    {
        spots_.reserve(most);
    }

    std::uint32_t numberOf(const Spot &spot)
    {
        const std::size_t mask = slots_.size() - 1;
        // Fibonacci hashing spreads the hash's high bits over the slots.
        std::size_t slot = static_cast<std::size_t>((std::uint64_t{SpotHash{}(spot)} * 0x9E3779B97F4A7C15ull) >> (64 - bits_));
        for (; slots_[slot] != kFree; slot = (slot + 1) & mask)
            if (spots_[slots_[slot]] == spot)
                return slots_[slot];
        slots_[slot] = static_cast<std::uint32_t>(spots_.size());
        spots_.push_back(spot);
        return slots_[slot];
    }
    std::size_t size() const { return spots_.size(); }

private:
    static constexpr std::uint32_t kFree = ~std::uint32_t(0);
    unsigned bits_;
    std::vector<std::uint32_t> slots_;
    std::vector<Spot> spots_;
};

bool atOrigin(const ObjectRecord &r) { return r.x == 0 && r.y == 0; }

} // namespace

struct RecordSearch::Indexes {
    Postings byTag;  // tag -> records of the tag-searched groups
    Postings bySpot; // spot -> records of the spot-searched groups
    Postings byId;   // identifier -> records of every group
    std::vector<std::uint32_t> spotOf; // record -> its spot's key
};

RecordSearch::RecordSearch(const ObjectRegistry &registry, const RecordOrder &order, std::vector<bool> tagGroups,
                           std::vector<bool> spotGroups)
    : registry_(registry), order_(order), tagGroups_(std::move(tagGroups)), spotGroups_(std::move(spotGroups)),
      indexes_(std::make_unique<Indexes>())
{
}

RecordSearch::~RecordSearch() = default;

RecordSearch::Postings &RecordSearch::postings(SharedKey key)
{
    switch (key) {
    case SharedKey::Tag: return indexes_->byTag;
    case SharedKey::Spot: return indexes_->bySpot;
    case SharedKey::Id: break;
    }
    return indexes_->byId;
}

void RecordSearch::build()
{
    // Each list follows report order.
    Indexes &ix = *indexes_;
    const std::size_t texts = registry_.textCount();
    ix.byTag.reset(texts);
    ix.byId.reset(texts);
    ix.spotOf.assign(registry_.recordCount(), 0);
    SpotNumbers spots(registry_.recordCount());
    std::vector<std::pair<std::uint32_t, Candidate>> bySpot;
    for (std::uint32_t g = 0; g < order_.size(); ++g) {
        for (RecIndex i : order_[g]) {
            const ObjectRecord &r = registry_.rec(i);
            const Candidate c{i, g};
            if (tagGroups_[g]) {
                const auto tags = registry_.tags(r);
                for (auto t = tags.begin(); t != tags.end(); ++t)
                    if (std::find(tags.begin(), t, *t) == t) // a tag listed twice is found once
                        ix.byTag.add(*t, c);
            }
            const std::uint32_t spot = spots.numberOf(Spot{r.x, r.y, r.transformation, r.view});
            ix.spotOf[i] = spot;
            if (spotGroups_[g])
                bySpot.emplace_back(spot, c);
            ix.byId.add(r.id, c);
        }
    }
    ix.bySpot.reset(spots.size());
    for (const auto &[spot, c] : bySpot)
        ix.bySpot.add(spot, c);
    ix.byTag.finish();
    ix.bySpot.finish();
    ix.byId.finish();
}

void RecordSearch::forEachShared(SharedKey key, const std::function<void(const Shared &)> &visit)
{
    Postings &lists = postings(key);
    if (lists.usedUp())
        build();
    lists.useUp();
    listed_.assign(registry_.recordCount(), 0);
    std::uint32_t number = 0;
    // Lists the records `at` finds by `k` when they are two or more.
    const auto search = [&](const Candidate &at, std::uint32_t k, TextId tag) {
        if (!lists.shared(k))
            return;
        const std::span<const Candidate> found = lists.unlisted(k, listed_);
        if (found.size() < 2)
            return;
        for (const Candidate &c : found)
            listed_[c.rec] = 1;
        visit(Shared{at, tag, found, ++number});
    };
    for (std::uint32_t g = 0; g < order_.size(); ++g) {
        for (RecIndex i : order_[g]) {
            const ObjectRecord &r = registry_.rec(i);
            const Candidate at{i, g};
            switch (key) {
            case SharedKey::Tag:
                for (TextId tag : registry_.tags(r)) {
                    if (listed_[i])
                        break;
                    if (tag != TextPool::kEmpty)
                        search(at, tag, tag);
                }
                break;
            case SharedKey::Spot:
                if (!listed_[i] && !atOrigin(r))
                    search(at, indexes_->spotOf[i], TextPool::kEmpty);
                break;
            case SharedKey::Id:
                if (!listed_[i])
                    search(at, r.id, TextPool::kEmpty);
                break;
            }
        }
    }
}

void RecordSearch::forEachUnbound(const std::function<void(const Candidate &)> &visit) const
{
    // One pass over the registry: no index needed.
    const RecordTests tests(registry_);
    for (std::uint32_t g = 0; g < order_.size(); ++g) {
        if (!tagGroups_[g])
            continue;
        for (RecIndex i : order_[g]) {
            const ObjectRecord &r = registry_.rec(i);
            if (r.tagCount > 0 && tests.hasUnboundTag(r))
                visit(Candidate{i, g});
        }
    }
}

} // namespace mapanalyzer
