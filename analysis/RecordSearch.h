#pragma once
#include "analysis/InventoryReport.h"
#include "analysis/ObjectRegistry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace mapanalyzer {

// What records can have in common, for a rule that lists the records sharing it.
enum class SharedKey : std::uint8_t {
    Tag,  // a non-empty tag entry, of the groups whose tags name signals
    Spot, // position, transformation and view, of the named groups; the origin is no spot
    Id,   // the id attribute, of every group
};

// The searches the rules run over one walk's records, in report order (each registry group's
// records in the order the inventory left). A search lists what it finds and tells the rule.
class RecordSearch {
public:
    // A record a search can find, with its registry group.
    struct Candidate {
        RecIndex rec;
        std::uint32_t group;
    };

    // Records that share one key, as a rule lists them together.
    struct Shared {
        Candidate at;  // the record whose key was searched: the first in report order, not listed before, with it
        TextId tag;    // the shared tag entry (SharedKey::Tag); otherwise TextPool::kEmpty
        std::span<const Candidate> records; // two or more, in report order; `at` among them if it can be found
        std::uint32_t number; // from 1, in report order
    };

    // `tagGroups`, `spotGroups`: per registry group, whether its records are found by tag, by spot.
    RecordSearch(const ObjectRegistry &registry, const RecordOrder &order, std::vector<bool> tagGroups,
                 std::vector<bool> spotGroups);
    ~RecordSearch();
    RecordSearch(const RecordSearch &) = delete;
    RecordSearch &operator=(const RecordSearch &) = delete;

    // Lays out who each key can find; a search does it when it must.
    void build();

    // Tells `visit` of each set of two records or more that share a `key`, in report order: each
    // record in report order searches its keys in turn (tags in entry order) until it is listed,
    // and a record is listed once, with the first key it shares.
    void forEachShared(SharedKey key, const std::function<void(const Shared &)> &visit);

    // Tells `visit` of each record of a tag-searched group with an unbound tag, in report order.
    void forEachUnbound(const std::function<void(const Candidate &)> &visit) const;

private:
    class Postings;
    struct Indexes;
    Postings &postings(SharedKey key);

    const ObjectRegistry &registry_;
    const RecordOrder &order_;
    std::vector<bool> tagGroups_;
    std::vector<bool> spotGroups_;
    std::unique_ptr<Indexes> indexes_;
    std::vector<std::uint8_t> listed_; // per record: listed by the running search (one buffer for all)
};

} // namespace mapanalyzer
