#include "analysis/FindingsReport.h"

#include "analysis/PrimCatalogue.h"
#include "analysis/PrimitiveLocation.h"
#include "analysis/RecordTests.h"

#include <algorithm>
#include <bit>

namespace mapanalyzer {
void FindingsReport::clearMarks() { std::fill(marks_.begin(), marks_.end(), 0); }

// Who each search can find, in registry order, so that a search visits only its candidates:
// one list per key, all lists in one array. A candidate marked by an earlier search leaves
// its list for good, since marks only accumulate within a section.
class FindingsReport::Postings {
public:
    void reset(std::size_t keys)
    {
        begin_.assign(keys + 1, 0);
        pending_.clear();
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
    // record, which is no finding and, found by no other search, changes nothing.
    bool shared(std::uint32_t key) const { return key < shared_.size() && shared_[key]; }

    // Drops the marked candidates of `key`; the rest all match: marks and visits them.
    template <class Visit> bool takeUnmarked(std::vector<std::uint8_t> &marks, std::uint32_t key, Visit &&visit)
    {
        if (key >= begin_.size())
            return false;
        std::uint32_t kept = begin_[key];
        for (std::uint32_t i = begin_[key]; i < end_[key]; ++i)
            if (!marks[items_[i].rec])
                items_[kept++] = items_[i];
        end_[key] = kept;
        for (std::uint32_t i = begin_[key]; i < kept; ++i) {
            marks[items_[i].rec] = 1;
            visit(items_[i]);
        }
        return kept > begin_[key];
    }

private:
    std::vector<std::uint32_t> begin_, end_;
    std::vector<Candidate> items_;
    std::vector<std::pair<std::uint32_t, Candidate>> pending_;
    std::vector<bool> shared_; // a bit per key keeps the common singleton case in cache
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

} // namespace

struct FindingsReport::SearchIndexes {
    Postings byTag;  // tag -> records of the groups searched for tags
    Postings bySpot; // spot -> records of named groups
    Postings byId;   // identifier -> records of every group
    std::vector<std::uint32_t> spotOf; // record -> its spot's key
};


FindingsReport::FindingsReport(const ObjectRegistry &registry, const RecordOrder &order, const ViewList &views)
    : registry_(registry), order_(order), views_(views),
      marks_(registry.recordCount(), 0), locationTexts_(registry), indexes_(std::make_unique<SearchIndexes>())
{
    for (const TypeGroup &group : registry_.groups()) {
        groupNames_.push_back(primitiveName(group.type));
        searchesTags_.push_back(!groupNames_.back().empty() && !isTaglessType(group.type));
    }
}

FindingsReport::~FindingsReport() = default;

void FindingsReport::buildIndexes()
{
    // Each list follows the order the inventory left.
    SearchIndexes &ix = *indexes_;
    const std::size_t texts = registry_.textCount();
    ix.byTag.reset(texts);
    ix.byId.reset(texts);
    built_ = true;
    ix.spotOf.assign(registry_.recordCount(), 0);
    SpotNumbers spots(registry_.recordCount());
    std::vector<std::pair<std::uint32_t, Candidate>> bySpot;
    for (std::uint32_t g = 0; g < order_.size(); ++g) {
        for (RecIndex i : order_[g]) {
            const ObjectRecord &r = registry_.rec(i);
            const Candidate c{i, g};
            if (searchesTags(g)) {
                const auto tags = registry_.tags(r);
                for (auto t = tags.begin(); t != tags.end(); ++t)
                    if (std::find(tags.begin(), t, *t) == t) // a tag listed twice is found once
                        ix.byTag.add(*t, c);
            }
            const std::uint32_t spot = spots.numberOf(Spot{r.x, r.y, r.transformation, r.view});
            ix.spotOf[i] = spot;
            if (!groupName(g).empty())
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

bool FindingsReport::findUnbound(std::vector<Candidate> &found)
{
    // Searched once per report: a plain pass over the registry.
    found.clear();
    const RecordTests tests(registry_);
    for (std::uint32_t g = 0; g < order_.size(); ++g) {
        if (!searchesTags(g))
            continue;
        for (RecIndex i : order_[g]) {
            const ObjectRecord &r = registry_.rec(i);
            if (marked(i) || r.tagCount == 0 || !tests.hasUnboundTag(r))
                continue;
            marks_[i] = 1;
            found.push_back({i, g});
        }
    }
    return !found.empty();
}

bool FindingsReport::findByTag(TextId tag, std::vector<Candidate> &found)
{
    found.clear();
    if (tag == TextPool::kEmpty)
        return findUnbound(found);
    if (!built_)
        buildIndexes();
    if (!indexes_->byTag.shared(tag))
        return false;
    return indexes_->byTag.takeUnmarked(marks_, tag, [&](const Candidate &c) { found.push_back(c); });
}

bool FindingsReport::findStacked(RecIndex p, std::vector<Candidate> &found)
{
    const ObjectRecord &record = registry_.rec(p);
    if (record.x == 0 && record.y == 0)
        return false;
    found.clear();
    if (!built_)
        buildIndexes();
    if (!indexes_->bySpot.shared(indexes_->spotOf[p]))
        return false;
    return indexes_->bySpot.takeUnmarked(marks_, indexes_->spotOf[p], [&](const Candidate &c) { found.push_back(c); });
}

bool FindingsReport::findById(RecIndex p, std::vector<Candidate> &found)
{
    const ObjectRecord &record = registry_.rec(p);
    // Identifiers must be unique whatever the type or position: every group is searched,
    // records at the origin included.
    found.clear();
    if (!built_)
        buildIndexes();
    if (!indexes_->byId.shared(record.id))
        return false;
    return indexes_->byId.takeUnmarked(marks_, record.id, [&](const Candidate &c) { found.push_back(c); });
}

FindingLocation FindingsReport::primitive(RecIndex i, TextId tag) const
{
    return primitiveLocation(registry_, i, tag, groupName(registry_.origin(i).group), locationTexts_);
}

FindingLocation FindingsReport::primitive(RecIndex i) const
{
    const auto tags = registry_.tags(registry_.rec(i));
    return primitive(i, tags.empty() ? TextPool::kEmpty : tags.front());
}

FindingLocation FindingsReport::view(ViewList::Index v) const
{
    const ViewRecord &container = views_.at(v);
    FindingLocation at;
    at.kind = FindingLocation::Kind::View;
    at.viewPath = container.fullName;
    at.objectId = container.id;
    at.place = container.place;
    return at;
}

FindingsReport::Outcome FindingsReport::analyse(std::span<const RecIndex> repaired, bool repairsWritten,
                                                StepMonitor *monitor, const RuleRegistry &registry, const RuleSet &rules)
{
    StepMonitor silent;
    StepMonitor &progress = monitor ? *monitor : silent;
    Outcome out;
    buildIndexes();
    progress.advance(0.2);
    const RuleInput input{*this, repaired, repairsWritten};
    for (const Rule *rule : registry) {
        if (rules.contains(rule))
            rule->detect(input, out.findings);
        if (rule->progressAfter > 0)
            progress.advance(rule->progressAfter);
    }

    for (const Finding &f : out.findings)
        out.totals.add(f.rule);
    for (const Rule *rule : registry) {
        if (rule->countsUnboundTags)
            out.unbound += out.totals[rule];
        if (rule->offersObjectIdFix && out.totals[rule] > 0)
            out.fixObjIdEnabled = true;
    }
    return out;
}

} // namespace mapanalyzer
