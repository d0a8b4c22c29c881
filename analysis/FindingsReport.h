#pragma once
#include "analysis/ObjectRegistry.h"
#include "analysis/ReportTree.h"
#include "analysis/ViewList.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mapanalyzer {

class LocaleCollator;

// The six sections of "Обнаруженные неточности": duplicate tags, unbound tags, stacked
// primitives, duplicate object ids, repaired view references, unlinked sub-views.
class FindingsReport {
public:
    // A record a search can find, with its registry group.
    struct Candidate {
        RecIndex rec;
        std::uint32_t group;
    };

    struct Outcome {
        std::array<std::int64_t, 6> totals{};
        bool fixObjIdEnabled = false;
        std::string nilTagCaption;
    };

    FindingsReport(ObjectRegistry &registry, const ViewList &views, ReportTree &tree, const LocaleCollator &collator);
    virtual ~FindingsReport();

    // Fills `TN` (an empty first child of `parentNode`) as section 1 and appends the others.
    // `repairsWritten` false: the removed references were not saved, so section 5 claims no repair.
    Outcome GlobalAnalizy(ReportTree::NodeId parentNode, ReportTree::NodeId TN, std::uint32_t CntBadAttach,
                          bool repairsWritten = true);

    void ClearFlagBeforeFind();
    // The three searches: each marks (Flag) and lists every unmarked record it matches, in
    // registry order, and says whether it listed any. `marked` receives the records it marked.
    virtual bool FindAllInfo(TextId tag, std::vector<std::string> &sl, std::vector<RecIndex> *marked = nullptr);
    virtual bool FindAllInfoXY(RecIndex P, std::vector<std::string> &sl);
    virtual bool FindAllDublicateObjID(RecIndex P, std::vector<std::string> &sl);
    // Lines "<view> с подвидом <sub-view>" for sub-views with signal primitives that their
    // parent does not link to; linked sub-views are descended into.
    void FindUnlinkedViews(std::vector<std::string> &lines) const;

protected:
    // Hangs tree paths below a section node.
    virtual void addPaths(const std::vector<std::string> &paths, ReportTree::NodeId parent);
    // The catalogue name of each registry group ("" when the catalogue has none).
    const std::string &groupName(std::size_t group) const { return groupNames_[group]; }
    bool searchesTags(std::size_t group) const { return searchesTags_[group]; }
    bool unboundMatch(const TMyRec &r) const;

    ObjectRegistry &registry_;
    const ViewList &views_;
    ReportTree &tree_;
    const LocaleCollator &collator_;

private:
    class Postings;
    struct SearchIndexes;
    void buildIndexes();
    std::int64_t duplicateTags(ReportTree::NodeId TN);
    std::int64_t unboundTags(ReportTree::NodeId section, std::string &nilTagCaption);
    std::int64_t stackedPrimitives(ReportTree::NodeId section);
    std::int64_t duplicateObjectIds(ReportTree::NodeId section);
    std::vector<bool> viewsWithSignals() const;
    void appendLines(ReportTree::NodeId parent, const std::vector<std::string> &lines);

    std::vector<std::string> groupNames_;
    std::vector<bool> searchesTags_;
    std::unique_ptr<SearchIndexes> indexes_;
    bool built_ = false; // the indexes follow the registry order of their last build
};

} // namespace mapanalyzer
