#pragma once
#include "analysis/Finding.h"
#include "analysis/InventoryReport.h"
#include "analysis/ObjectRegistry.h"
#include "analysis/PrimitiveLocation.h"
#include "analysis/StepMonitor.h"
#include "analysis/ViewList.h"
#include "analysis/rules/RuleRegistry.h"
#include "analysis/rules/RuleTotals.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace mapanalyzer {

// What the rules of analysis/rules/ search over one walk's records: the records in the
// inventory's order, the views, the places of both, and three searches that share one set of
// marks. analyse() runs the rules' detectors in the registry's order.
class FindingsReport {
public:
    // A record a search can find, with its registry group.
    struct Candidate {
        RecIndex rec;
        std::uint32_t group;
    };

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

    // The searches: each marks and lists every unmarked record it matches, in report order, and
    // says whether it listed any. A section clears the marks before its first search.
    bool findByTag(TextId tag, std::vector<Candidate> &found);
    bool findUnbound(std::vector<Candidate> &found); // records of tag-searched groups with an unbound tag
    bool findStacked(RecIndex p, std::vector<Candidate> &found);
    bool findById(RecIndex p, std::vector<Candidate> &found);
    void clearMarks();
    bool marked(RecIndex i) const { return marks_[i] != 0; }
    void unmark(RecIndex i) { marks_[i] = 0; }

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
    class Postings;
    struct SearchIndexes;
    void buildIndexes();

    const ObjectRegistry &registry_;
    const RecordOrder &order_;
    const ViewList &views_;
    std::vector<std::uint8_t> marks_; // one per record: listed in the current section
    std::vector<std::string> groupNames_;
    // Locations made one after another share their views' and types' texts: a cache that
    // leaves what a location says unchanged.
    mutable LocationTexts locationTexts_;
    std::vector<bool> searchesTags_;
    std::unique_ptr<SearchIndexes> indexes_;
    bool built_ = false; // the indexes follow the registry order of their last build
};

} // namespace mapanalyzer
