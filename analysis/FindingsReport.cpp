#include "analysis/FindingsReport.h"

#include "analysis/PrimCatalogue.h"
#include "analysis/RecordTests.h"
#include "analysis/TreePathBuilder.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace mapanalyzer {
namespace {

std::string sectionText(const std::string &label, std::int64_t count, const char *advice)
{
    std::string text = label + std::to_string(count);
    if (count > 0)
        text += advice;
    return text;
}

} // namespace

void FindingsReport::ClearFlagBeforeFind()
{
    for (TPrimGroup &group : registry_.groups())
        for (RecIndex i : group.Recs)
            registry_.rec(i).Flag = false;
}

// Who each search can find, in registry order, so that a search visits only its candidates:
// one list per key, all lists in one array. A candidate marked by an earlier search leaves
// its list for good, since marks only accumulate within a section.
class FindingsReport::Postings {
public:
    void reset(std::size_t keys)
    {
        count_.assign(keys + 1, 0);
        pending_.clear();
    }
    void add(std::uint32_t key, Candidate c)
    {
        ++count_[key + 1];
        pending_.emplace_back(key, c);
    }
    // Lays the lists out; each keeps the order in which its candidates were added.
    void finish()
    {
        for (std::size_t k = 1; k < count_.size(); ++k)
            count_[k] += count_[k - 1];
        begin_.assign(count_.begin(), count_.end() - 1);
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
    template <class Visit> bool takeUnmarked(ObjectRegistry &registry, std::uint32_t key, Visit &&visit)
    {
        if (key >= begin_.size())
            return false;
        std::uint32_t kept = begin_[key];
        for (std::uint32_t i = begin_[key]; i < end_[key]; ++i)
            if (!registry.rec(items_[i].rec).Flag)
                items_[kept++] = items_[i];
        end_[key] = kept;
        for (std::uint32_t i = begin_[key]; i < kept; ++i) {
            registry.rec(items_[i].rec).Flag = true;
            visit(items_[i]);
        }
        return kept > begin_[key];
    }

private:
    std::vector<std::uint32_t> count_, begin_, end_;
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

} // namespace

struct FindingsReport::SearchIndexes {
    Postings byTag;  // tag -> records of the groups searched for tags
    Postings bySpot; // spot -> records of named groups
    Postings byId;   // identifier -> records of every group
    std::vector<std::uint32_t> spotOf; // record -> its spot's key
};


FindingsReport::FindingsReport(ObjectRegistry &registry, const ViewList &views, ReportTree &tree,
                               const LocaleCollator &collator)
    : registry_(registry), views_(views), tree_(tree), collator_(collator), indexes_(std::make_unique<SearchIndexes>())
{
    for (const TPrimGroup &group : registry_.groups()) {
        groupNames_.push_back(GetPrimName(group.PrimGuid));
        searchesTags_.push_back(!groupNames_.back().empty() && !IsTaglessType(group.PrimGuid));
    }
}

FindingsReport::~FindingsReport() = default;

bool FindingsReport::unboundMatch(const TMyRec &r) const
{
    return r.tagCount > 0 && RecordTests(registry_).HasUnboundTag(r);
}

void FindingsReport::buildIndexes()
{
    // Built after the inventory has sorted the groups: registry order is the order of now.
    SearchIndexes &ix = *indexes_;
    const auto &groups = registry_.groups();
    const std::size_t texts = registry_.textCount();
    ix.byTag.reset(texts);
    ix.byId.reset(texts);
    built_ = true;
    ix.spotOf.assign(registry_.recordCount(), 0);
    std::unordered_map<Spot, std::uint32_t, SpotHash> spots;
    spots.reserve(registry_.recordCount());
    std::vector<std::pair<std::uint32_t, Candidate>> bySpot;
    for (std::uint32_t g = 0; g < groups.size(); ++g) {
        for (RecIndex i : groups[g].Recs) {
            const TMyRec &r = registry_.rec(i);
            const Candidate c{i, g};
            if (searchesTags(g)) {
                const auto tags = registry_.tags(r);
                for (auto t = tags.begin(); t != tags.end(); ++t)
                    if (std::find(tags.begin(), t, *t) == t) // a tag listed twice is found once
                        ix.byTag.add(*t, c);
            }
            const auto spot = spots.try_emplace(Spot{r.X, r.Y, r.Transformation, r.Vid},
                                                static_cast<std::uint32_t>(spots.size())).first->second;
            ix.spotOf[i] = spot;
            if (!groupName(g).empty())
                bySpot.emplace_back(spot, c);
            ix.byId.add(r.ID, c);
        }
    }
    ix.bySpot.reset(spots.size());
    for (const auto &[spot, c] : bySpot)
        ix.bySpot.add(spot, c);
    ix.byTag.finish();
    ix.bySpot.finish();
    ix.byId.finish();
}

bool FindingsReport::FindAllInfo(TextId tag, std::vector<std::string> &sl, std::vector<RecIndex> *marked)
{
    sl.clear();
    if (tag == TextPool::kEmpty) {
        // Searched once per report: a plain pass over the registry.
        bool found = false;
        const auto &groups = registry_.groups();
        for (std::size_t g = 0; g < groups.size(); ++g) {
            if (!searchesTags(g))
                continue;
            for (RecIndex i : groups[g].Recs) {
                TMyRec &r = registry_.rec(i);
                if (r.Flag || !unboundMatch(r))
                    continue;
                r.Flag = true;
                if (marked)
                    marked->push_back(i);
                sl.push_back(registry_.text(r.Vid) + "~" + groupName(g));
                found = true;
            }
        }
        return found;
    }
    if (!built_)
        buildIndexes();
    if (!indexes_->byTag.shared(tag))
        return false;
    return indexes_->byTag.takeUnmarked(registry_, tag, [&](const Candidate &c) {
        if (marked)
            marked->push_back(c.rec);
        sl.push_back("Тип - " + groupName(c.group) + ". Вид - " + registry_.text(registry_.rec(c.rec).Vid));
    });
}

bool FindingsReport::FindAllInfoXY(RecIndex p, std::vector<std::string> &sl)
{
    const TMyRec &P = registry_.rec(p);
    if (P.X == 0 && P.Y == 0)
        return false;
    sl.clear();
    if (!built_)
        buildIndexes();
    if (!indexes_->bySpot.shared(indexes_->spotOf[p]))
        return false;
    return indexes_->bySpot.takeUnmarked(registry_, indexes_->spotOf[p], [&](const Candidate &c) {
        sl.push_back("Тип - " + groupName(c.group) + ". Тег - " + registry_.firstTag(registry_.rec(c.rec)));
    });
}

bool FindingsReport::FindAllDublicateObjID(RecIndex p, std::vector<std::string> &sl)
{
    const TMyRec &P = registry_.rec(p);
    // Identifiers must be unique whatever the type or position: every group is searched,
    // records at the origin included.
    sl.clear();
    if (!built_)
        buildIndexes();
    if (!indexes_->byId.shared(P.ID))
        return false;
    return indexes_->byId.takeUnmarked(registry_, P.ID, [&](const Candidate &c) {
        const TMyRec &r = registry_.rec(c.rec);
        sl.push_back(registry_.text(r.Vid) + ". " + registry_.firstTag(r));
    });
}

void FindingsReport::addPaths(const std::vector<std::string> &paths, ReportTree::NodeId parent)
{
    AddPathsToTree(tree_, paths, parent, collator_);
}

void FindingsReport::appendLines(ReportTree::NodeId parent, const std::vector<std::string> &lines)
{
    for (const std::string &line : lines)
        tree_.appendChild(parent, line);
}

std::int64_t FindingsReport::duplicateTags(ReportTree::NodeId TN)
{
    ClearFlagBeforeFind();
    std::int64_t total = 0;
    std::vector<std::string> sl;
    std::vector<RecIndex> marked;
    for (const TPrimGroup &group : registry_.groups()) {
        for (RecIndex i : group.Recs) {
            const TMyRec &R = registry_.rec(i);
            for (TextId T : registry_.tags(R)) {
                if (R.Flag || T == TextPool::kEmpty)
                    continue;
                marked.clear();
                const bool found = FindAllInfo(T, sl, &marked);
                if (found && sl.size() > 1) {
                    const ReportTree::NodeId node = tree_.appendChild(TN, registry_.text(T));
                    total += static_cast<std::int64_t>(sl.size());
                    appendLines(node, sl);
                } else {
                    // A tag used once is no finding, and must not hide its records from
                    // the searches for their other tags.
                    for (RecIndex m : marked)
                        registry_.rec(m).Flag = false;
                }
            }
        }
    }
    tree_.setText(TN, sectionText("Дублирование тегов - ", total, " (следует уточнить в SCADA)"));
    return total;
}

std::int64_t FindingsReport::unboundTags(ReportTree::NodeId section, std::string &nilTagCaption)
{
    ClearFlagBeforeFind();
    std::vector<std::string> sl;
    FindAllInfo(TextPool::kEmpty, sl);
    const auto count = static_cast<std::int64_t>(sl.size());
    tree_.setText(section, sectionText("Непривязанные теги - ", count, " (следует исправить в SCADA)"));
    nilTagCaption = std::to_string(count);
    addPaths(sl, section);
    return count;
}

std::int64_t FindingsReport::stackedPrimitives(ReportTree::NodeId section)
{
    ClearFlagBeforeFind();
    std::int64_t total = 0;
    std::vector<std::string> sl;
    for (const TPrimGroup &group : registry_.groups()) {
        for (RecIndex i : group.Recs) {
            const TMyRec &R = registry_.rec(i);
            if (!FindAllInfoXY(i, sl) || sl.size() <= 1)
                continue;
            const std::string text = "(X:" + std::to_string(R.X) + ",Y:" + std::to_string(R.Y) + ") "
                + registry_.text(R.Vid);
            const ReportTree::NodeId node = tree_.appendChild(section, text);
            total += static_cast<std::int64_t>(sl.size());
            appendLines(node, sl);
        }
    }
    tree_.setText(section, sectionText("Сдвоенные примитивы - ", total, " (следует исправить в SCADA)"));
    return total;
}

std::int64_t FindingsReport::duplicateObjectIds(ReportTree::NodeId section)
{
    ClearFlagBeforeFind();
    std::int64_t total = 0;
    std::vector<std::string> sl;
    std::vector<std::string> paths;
    const auto &groups = registry_.groups();
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const std::string &typeName = groupName(g);
        for (RecIndex i : groups[g].Recs) {
            const TMyRec &R = registry_.rec(i);
            if (!FindAllDublicateObjID(i, sl) || sl.size() <= 1)
                continue;
            total += static_cast<std::int64_t>(sl.size());
            for (const std::string &s : sl)
                paths.push_back(typeName + "~" + registry_.text(R.ID) + "~" + s);
        }
    }
    tree_.setText(section, sectionText("Дублирование ObjectID - ", total, " (следует нажать FixObjID)"));
    addPaths(paths, section);
    return total;
}

std::vector<bool> FindingsReport::viewsWithSignals() const
{
    // Sub-views always come after their parent, so one backward pass settles every view.
    std::vector<bool> has(views_.size(), false);
    for (std::size_t v = views_.size(); v-- > 0;) {
        const TContainer &view = views_.at(static_cast<ViewList::Index>(v));
        has[v] = std::any_of(view.ObjectID.begin(), view.ObjectID.end(), IsSignalType)
            || std::any_of(view.OL.begin(), view.OL.end(), [&](std::uint32_t c) { return has[c]; });
    }
    return has;
}

void FindingsReport::FindUnlinkedViews(std::vector<std::string> &lines) const
{
    if (views_.empty())
        return;
    const std::vector<bool> hasSignals = viewsWithSignals();
    struct Frame {
        ViewList::Index view;
        std::size_t next;
        std::unordered_set<std::string> links;
    };
    auto frameOf = [&](ViewList::Index v) {
        const TContainer &view = views_.at(v);
        return Frame{v, 0, {view.AttachedViewID.begin(), view.AttachedViewID.end()}};
    };
    std::vector<Frame> stack;
    stack.push_back(frameOf(0));
    while (!stack.empty()) {
        Frame &top = stack.back();
        const TContainer &V = views_.at(top.view);
        if (top.next == V.OL.size()) {
            stack.pop_back();
            continue;
        }
        const ViewList::Index c = V.OL[top.next++];
        const TContainer &C = views_.at(c);
        if (top.links.count(C.ID))
            stack.push_back(frameOf(c));
        else if (hasSignals[c])
            lines.push_back(V.FFullName + " с подвидом " + C.FName);
    }
}

FindingsReport::Outcome FindingsReport::GlobalAnalizy(ReportTree::NodeId parentNode, ReportTree::NodeId TN,
                                                      std::uint32_t CntBadAttach, bool repairsWritten)
{
    Outcome out;
    buildIndexes();
    out.totals[0] = duplicateTags(TN);
    out.totals[1] = unboundTags(tree_.appendChild(parentNode, ""), out.nilTagCaption);
    out.totals[2] = stackedPrimitives(tree_.appendChild(parentNode, ""));
    out.totals[3] = duplicateObjectIds(tree_.appendChild(parentNode, ""));
    out.fixObjIdEnabled = out.totals[3] > 0;

    out.totals[4] = CntBadAttach;
    std::string attached = "AttachedView - " + std::to_string(CntBadAttach);
    if (CntBadAttach > 0 && repairsWritten)
        attached += " (исправлено)";
    tree_.appendChild(parentNode, attached);

    std::vector<std::string> unlinked;
    FindUnlinkedViews(unlinked);
    out.totals[5] = static_cast<std::int64_t>(unlinked.size());
    const ReportTree::NodeId section = tree_.appendChild(
        parentNode, sectionText("Отстутвие связей между Видами - ", out.totals[5], " (следует исправить в SCADA)"));
    appendLines(section, unlinked);
    return out;
}

} // namespace mapanalyzer
