#pragma once
#include "analysis/Finding.h"
#include "analysis/InventoryReport.h"
#include "analysis/ObjectRegistry.h"
#include "analysis/PrimitiveLocation.h"
#include "analysis/RecordSearch.h"
#include "analysis/StepMonitor.h"
#include "analysis/ViewList.h"
#include "analysis/rules/RuleRegistry.h"
#include "analysis/rules/RuleTotals.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace mapanalyzer {

// What the rules of analysis/rules/ search over one walk's records: the records in the
// inventory's order, the views, the places of both, and the searches for records that share
// a key. analyse() runs the rules' detectors in the registry's order.
class FindingsReport {
public:
    using Candidate = RecordSearch::Candidate;

    struct Outcome {
        RuleTotals totals;
        bool fixObjIdEnabled = false;
        std::int64_t unbound = 0; // the unbound tags found
        std::vector<Finding> findings; // in report order; the sections are written from them
    };

    // `order`: the records of each registry group in the order the inventory listed them.
    FindingsReport(const ObjectRegistry &registry, const RecordOrder &order, const ViewList &views);
    ~FindingsReport();
    FindingsReport(const FindingsReport &) = delete;
    FindingsReport &operator=(const FindingsReport &) = delete;

    // Finds what the rules' sections list, section by section in the registry's order.
    // `repaired`: the records whose faulty view references the walk removed; `repairsWritten`
    // false: they were not saved, so the repaired-references line claims no repair.
    // `monitor` hears how far the sections are and may stop them. Only the rules of `rules`
    // run, in the order of `registry`.
    Outcome analyse(std::span<const RecIndex> repaired, bool repairsWritten = true, StepMonitor *monitor = nullptr,
                    const RuleRegistry &registry = RuleRegistry::builtIn(), const RuleSet &rules = defaultRules());

    // The searches (RecordSearch): the records that share a key, set by set, and those with an
    // unbound tag, in report order.
    void forEachShared(SharedKey key, const std::function<void(const RecordSearch::Shared &)> &visit)
    {
        search_.forEachShared(key, visit);
    }
    void forEachUnbound(const std::function<void(const Candidate &)> &visit) const { search_.forEachUnbound(visit); }

    // What the detectors read: the walk's records, in the inventory's order per group, and views.
    const ObjectRegistry &registry() const { return registry_; }
    const RecordOrder &order() const { return order_; }
    const ViewList &views() const { return views_; }
    // The catalogue name of each registry group ("" when the catalogue has none).
    const std::string &groupName(std::size_t group) const { return groupNames_[group]; }
    // Whether a group's tags name signals, as the tag searches read them: a named type that is
    // not tag-less.
    bool searchesTags(std::size_t group) const { return searchesTags_[group]; }
    FindingLocation primitive(RecIndex i) const; // with its first tag entry
    FindingLocation primitive(RecIndex i, TextId tag) const;
    FindingLocation view(ViewList::Index v) const;

private:
    const ObjectRegistry &registry_;
    const RecordOrder &order_;
    const ViewList &views_;
    std::vector<std::string> groupNames_;
    std::vector<bool> searchesTags_;
    // Locations made one after another share their views' and types' texts: a cache that
    // leaves what a location says unchanged.
    mutable LocationTexts locationTexts_;
    RecordSearch search_;
};

} // namespace mapanalyzer
