#pragma once
#include "analysis/ObjectRegistry.h"
#include "analysis/ReportTree.h"
#include "analysis/ViewList.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mapanalyzer {

class LocaleCollator;

// The six sections of "Обнаруженные неточности": duplicate tags, unbound tags, stacked
// primitives, duplicate object ids, repaired view references, unlinked sub-views.
class FindingsReport {
public:
    struct Outcome {
        std::array<std::int64_t, 6> totals{};
        bool fixObjIdEnabled = false;
        std::string nilTagCaption;
    };

    FindingsReport(ObjectRegistry &registry, const ViewList &views, ReportTree &tree, const LocaleCollator &collator)
        : registry_(registry), views_(views), tree_(tree), collator_(collator)
    {
    }

    // Fills `TN` (an empty first child of `parentNode`) as section 1 and appends the others.
    // `repairsWritten` false: the removed references were not saved, so section 5 claims no repair.
    Outcome GlobalAnalizy(ReportTree::NodeId parentNode, ReportTree::NodeId TN, std::uint32_t CntBadAttach,
                          bool repairsWritten = true);

    void ClearFlagBeforeFind();
    bool FindAllInfo(TextId tag, std::vector<std::string> &sl, std::vector<RecIndex> *marked = nullptr);
    bool FindAllInfoXY(const TMyRec &P, std::vector<std::string> &sl);
    bool FindAllDublicateObjID(const TMyRec &P, std::vector<std::string> &sl);
    // Lines "<view> с подвидом <sub-view>" for sub-views with signal primitives that their
    // parent does not link to; linked sub-views are descended into.
    void FindUnlinkedViews(std::vector<std::string> &lines) const;

private:
    std::int64_t duplicateTags(ReportTree::NodeId TN);
    std::int64_t unboundTags(ReportTree::NodeId section, std::string &nilTagCaption);
    std::int64_t stackedPrimitives(ReportTree::NodeId section);
    std::int64_t duplicateObjectIds(ReportTree::NodeId section);
    std::vector<bool> viewsWithSignals() const;
    void appendLines(ReportTree::NodeId parent, const std::vector<std::string> &lines);

    ObjectRegistry &registry_;
    const ViewList &views_;
    ReportTree &tree_;
    const LocaleCollator &collator_;
};

} // namespace mapanalyzer
