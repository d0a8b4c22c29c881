#pragma once
#include "analysis/Finding.h"
#include "analysis/InventoryReport.h"
#include "analysis/ObjectRegistry.h"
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

// The searches behind the rules of analysis/rules/ over one walk's records: each rule's
// detector calls its own, and analyse() runs them in the registry's order.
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
        std::string nilTagCaption;
        std::vector<Finding> findings; // in report order; the sections are written from them
    };

    // `order`: the records of each registry group in the order the inventory listed them.
    FindingsReport(const ObjectRegistry &registry, const RecordOrder &order, const ViewList &views);
    virtual ~FindingsReport();

    // Finds what the rules' sections list, section by section in the registry's order.
    // `repaired`: the records whose faulty view references the walk removed; `repairsWritten`
    // false: they were not saved, so the repaired-references line claims no repair.
    // `monitor` hears how far the sections are and may stop them. Only the rules of `rules`
    // run, in the order of `registry`.
    Outcome analyse(std::span<const RecIndex> repaired, bool repairsWritten = true, StepMonitor *monitor = nullptr,
                    const RuleRegistry &registry = RuleRegistry::builtIn(), const RuleSet &rules = defaultRules());

    // The three searches: each marks and lists every unmarked record it matches, in report
    // order, and says whether it listed any. The marks are this report's own; each section
    // starts without any.
    virtual bool findByTag(TextId tag, std::vector<Candidate> &found);
    virtual bool findStacked(RecIndex P, std::vector<Candidate> &found);
    virtual bool findById(RecIndex P, std::vector<Candidate> &found);
    // Sub-views with signal primitives that their parent does not link to, as (view, sub-view);
    // linked sub-views are descended into.
    std::vector<std::pair<ViewList::Index, ViewList::Index>> unlinkedViewPairs() const;

    // The rules' detectors (analysis/rules/ calls them): each appends its section's findings.
    void duplicateTags(std::vector<Finding> &out);
    void unboundTags(std::vector<Finding> &out);
    void stackedPrimitives(std::vector<Finding> &out);
    void duplicateObjectIds(std::vector<Finding> &out);
    void repairedReferences(std::span<const RecIndex> repaired, bool repairsWritten, std::vector<Finding> &out) const;
    void unlinkedViews(std::vector<Finding> &out) const;

    // What a rule's own detector reads: the walk's records and views, and their places.
    const ObjectRegistry &registry() const { return registry_; }
    const ViewList &views() const { return views_; }
    FindingLocation primitive(RecIndex i) const; // with its first tag entry
    FindingLocation view(ViewList::Index v) const;

protected:
    // The catalogue name of each registry group ("" when the catalogue has none).
    const std::string &groupName(std::size_t group) const { return groupNames_[group]; }
    bool searchesTags(std::size_t group) const { return searchesTags_[group]; }
    bool unboundMatch(const ObjectRecord &r) const;
    bool marked(RecIndex i) const { return marks_[i] != 0; }
    void mark(RecIndex i) { marks_[i] = 1; }
    const std::vector<RecIndex> &records(std::size_t group) const { return order_[group]; }

    const ObjectRegistry &registry_;
    const RecordOrder &order_;
    const ViewList &views_;

private:
    class Postings;
    struct SearchIndexes;
    void clearMarks();
    void buildIndexes();
    std::vector<bool> viewsWithSignals() const;
    FindingLocation primitive(RecIndex i, TextId tag) const;

    std::vector<std::uint8_t> marks_; // one per record: listed in the current section
    std::vector<std::string> groupNames_;
    std::vector<bool> searchesTags_;
    std::unique_ptr<SearchIndexes> indexes_;
    bool built_ = false; // the indexes follow the registry order of their last build
};

// The repaired-references line: its title and count, with its advice when repairs were saved.
std::string repairedReferencesLine(std::size_t count, bool repairsWritten);

} // namespace mapanalyzer
