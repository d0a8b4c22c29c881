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

bool FindingsReport::FindAllInfo(TextId tag, std::vector<Candidate> &found)
{
    found.clear();
    if (tag == TextPool::kEmpty) {
        // Searched once per report: a plain pass over the registry.
        const auto &groups = registry_.groups();
        for (std::uint32_t g = 0; g < groups.size(); ++g) {
            if (!searchesTags(g))
                continue;
            for (RecIndex i : groups[g].Recs) {
                TMyRec &r = registry_.rec(i);
                if (r.Flag || !unboundMatch(r))
                    continue;
                r.Flag = true;
                found.push_back({i, g});
            }
        }
        return !found.empty();
    }
    if (!built_)
        buildIndexes();
    if (!indexes_->byTag.shared(tag))
        return false;
    return indexes_->byTag.takeUnmarked(registry_, tag, [&](const Candidate &c) { found.push_back(c); });
}

bool FindingsReport::FindAllInfoXY(RecIndex p, std::vector<Candidate> &found)
{
    const TMyRec &P = registry_.rec(p);
    if (P.X == 0 && P.Y == 0)
        return false;
    found.clear();
    if (!built_)
        buildIndexes();
    if (!indexes_->bySpot.shared(indexes_->spotOf[p]))
        return false;
    return indexes_->bySpot.takeUnmarked(registry_, indexes_->spotOf[p], [&](const Candidate &c) { found.push_back(c); });
}

bool FindingsReport::FindAllDublicateObjID(RecIndex p, std::vector<Candidate> &found)
{
    const TMyRec &P = registry_.rec(p);
    // Identifiers must be unique whatever the type or position: every group is searched,
    // records at the origin included.
    found.clear();
    if (!built_)
        buildIndexes();
    if (!indexes_->byId.shared(P.ID))
        return false;
    return indexes_->byId.takeUnmarked(registry_, P.ID, [&](const Candidate &c) { found.push_back(c); });
}

void FindingsReport::addPaths(const std::vector<std::string> &paths, ReportTree::NodeId parent)
{
    AddPathsToTree(tree_, paths, parent, collator_);
}

FindingLocation FindingsReport::primitive(RecIndex i, TextId tag) const
{
    const TMyRec &r = registry_.rec(i);
    const RecordOrigin &origin = registry_.origin(i);
    FindingLocation at;
    at.kind = FindingLocation::Kind::Primitive;
    at.viewPath = registry_.text(r.Vid);
    at.objectId = registry_.text(r.ID);
    at.typeGuid = registry_.text(origin.typeText);
    at.typeName = groupName(origin.group);
    at.tag = registry_.text(tag);
    at.x = r.X;
    at.y = r.Y;
    at.width = origin.width;
    at.height = origin.height;
    at.place = origin.place;
    return at;
}

FindingLocation FindingsReport::view(ViewList::Index v) const
{
    const TContainer &container = views_.at(v);
    FindingLocation at;
    at.kind = FindingLocation::Kind::View;
    at.viewPath = container.FFullName;
    at.objectId = container.ID;
    at.place = container.place;
    return at;
}

namespace {

TextId firstTagId(const ObjectRegistry &registry, const TMyRec &r)
{
    const auto tags = registry.tags(r);
    return tags.empty() ? TextPool::kEmpty : tags.front();
}

Finding warning(FindingRule rule, std::string message, std::string context, std::uint32_t group,
                FindingLocation location)
{
    Finding f;
    f.rule = rule;
    f.level = FindingLevel::Warning;
    f.message = std::move(message);
    f.context = std::move(context);
    f.group = group;
    f.locations.push_back(std::move(location));
    return f;
}

} // namespace

void FindingsReport::duplicateTags(std::vector<Finding> &out)
{
    ClearFlagBeforeFind();
    std::vector<Candidate> found;
    std::uint32_t group = 0;
    for (const TPrimGroup &records : registry_.groups()) {
        for (RecIndex i : records.Recs) {
            const TMyRec &R = registry_.rec(i);
            for (TextId T : registry_.tags(R)) {
                if (R.Flag || T == TextPool::kEmpty)
                    continue;
                if (FindAllInfo(T, found) && found.size() > 1) {
                    ++group;
                    for (const Candidate &c : found)
                        out.push_back(warning(FindingRule::DuplicateTag,
                                              "Тип - " + groupName(c.group) + ". Вид - "
                                                  + registry_.text(registry_.rec(c.rec).Vid),
                                              registry_.text(T), group, primitive(c.rec, T)));
                } else {
                    // A tag used once is no finding, and must not hide its records from
                    // the searches for their other tags.
                    for (const Candidate &c : found)
                        registry_.rec(c.rec).Flag = false;
                }
            }
        }
    }
}

void FindingsReport::unboundTags(std::vector<Finding> &out)
{
    ClearFlagBeforeFind();
    std::vector<Candidate> found;
    FindAllInfo(TextPool::kEmpty, found);
    for (const Candidate &c : found) {
        const TMyRec &r = registry_.rec(c.rec);
        out.push_back(warning(FindingRule::UnboundTag, groupName(c.group), registry_.text(r.Vid), 0,
                              primitive(c.rec, firstTagId(registry_, r))));
    }
}

void FindingsReport::stackedPrimitives(std::vector<Finding> &out)
{
    ClearFlagBeforeFind();
    std::vector<Candidate> found;
    std::uint32_t group = 0;
    for (const TPrimGroup &records : registry_.groups()) {
        for (RecIndex i : records.Recs) {
            const TMyRec &R = registry_.rec(i);
            if (!FindAllInfoXY(i, found) || found.size() <= 1)
                continue;
            const std::string spot = "(X:" + std::to_string(R.X) + ",Y:" + std::to_string(R.Y) + ") "
                + registry_.text(R.Vid);
            ++group;
            for (const Candidate &c : found) {
                const TMyRec &r = registry_.rec(c.rec);
                out.push_back(warning(FindingRule::StackedPrimitives,
                                      "Тип - " + groupName(c.group) + ". Тег - " + registry_.firstTag(r), spot,
                                      group, primitive(c.rec, firstTagId(registry_, r))));
            }
        }
    }
}

void FindingsReport::duplicateObjectIds(std::vector<Finding> &out)
{
    ClearFlagBeforeFind();
    std::vector<Candidate> found;
    std::uint32_t group = 0;
    const auto &groups = registry_.groups();
    for (std::size_t g = 0; g < groups.size(); ++g) {
        for (RecIndex i : groups[g].Recs) {
            if (!FindAllDublicateObjID(i, found) || found.size() <= 1)
                continue;
            // Listed under the type of the record whose search found them.
            const std::string typeAndId = groupName(g) + "~" + registry_.text(registry_.rec(i).ID);
            ++group;
            for (const Candidate &c : found) {
                const TMyRec &r = registry_.rec(c.rec);
                out.push_back(warning(FindingRule::DuplicateObjectId,
                                      registry_.text(r.Vid) + ". " + registry_.firstTag(r), typeAndId, group,
                                      primitive(c.rec, firstTagId(registry_, r))));
            }
        }
    }
}

namespace {

std::string attachedLine(std::size_t count, bool repairsWritten)
{
    std::string line = "AttachedView - " + std::to_string(count);
    if (count > 0 && repairsWritten)
        line += " (исправлено)";
    return line;
}

} // namespace

void FindingsReport::repairedReferences(std::span<const RecIndex> repaired, bool repairsWritten,
                                        std::vector<Finding> &out) const
{
    // Saved, the repair is done and only worth a note; unsaved, the map still holds them.
    const std::string line = attachedLine(repaired.size(), repairsWritten);
    for (RecIndex i : repaired) {
        Finding f = warning(FindingRule::RepairedViewReference, line, "", 0,
                            primitive(i, firstTagId(registry_, registry_.rec(i))));
        if (repairsWritten)
            f.level = FindingLevel::Note;
        out.push_back(std::move(f));
    }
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

std::vector<std::pair<ViewList::Index, ViewList::Index>> FindingsReport::FindUnlinkedViews() const
{
    std::vector<std::pair<ViewList::Index, ViewList::Index>> unlinked;
    if (views_.empty())
        return unlinked;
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
            unlinked.emplace_back(top.view, c);
    }
    return unlinked;
}

void FindingsReport::unlinkedViews(std::vector<Finding> &out) const
{
    for (const auto &[v, c] : FindUnlinkedViews()) {
        Finding f = warning(FindingRule::UnlinkedView, views_.at(v).FFullName + " с подвидом " + views_.at(c).FName,
                            "", 0, view(v));
        f.locations.push_back(view(c));
        out.push_back(std::move(f));
    }
}

void FindingsReport::appendGroups(ReportTree::NodeId parent, std::span<const Finding> findings)
{
    ReportTree::NodeId node = ReportTree::kNone;
    std::uint32_t group = 0;
    for (const Finding &f : findings) {
        if (node == ReportTree::kNone || f.group != group) {
            node = tree_.appendChild(parent, f.context);
            group = f.group;
        }
        tree_.appendChild(node, f.message);
    }
}

void FindingsReport::appendPaths(ReportTree::NodeId parent, std::span<const Finding> findings)
{
    std::vector<std::string> paths;
    paths.reserve(findings.size());
    for (const Finding &f : findings)
        paths.push_back(f.context + "~" + f.message);
    addPaths(paths, parent);
}

void FindingsReport::writeSections(ReportTree::NodeId parentNode, ReportTree::NodeId TN,
                                   const std::vector<Finding> &findings, bool repairsWritten)
{
    // The findings come section by section, in the order of the rules.
    const auto of = [&](FindingRule rule) {
        const auto found = std::ranges::equal_range(findings, rule, {}, &Finding::rule);
        return std::span<const Finding>(found.begin(), found.end());
    };
    const auto count = [](std::span<const Finding> s) { return static_cast<std::int64_t>(s.size()); };

    const auto duplicates = of(FindingRule::DuplicateTag);
    tree_.setText(TN, sectionText("Дублирование тегов - ", count(duplicates), " (следует уточнить в SCADA)"));
    appendGroups(TN, duplicates);

    const auto unbound = of(FindingRule::UnboundTag);
    appendPaths(tree_.appendChild(parentNode, sectionText("Непривязанные теги - ", count(unbound),
                                                          " (следует исправить в SCADA)")),
                unbound);

    const auto stacked = of(FindingRule::StackedPrimitives);
    appendGroups(tree_.appendChild(parentNode, sectionText("Сдвоенные примитивы - ", count(stacked),
                                                           " (следует исправить в SCADA)")),
                 stacked);

    const auto ids = of(FindingRule::DuplicateObjectId);
    appendPaths(tree_.appendChild(parentNode, sectionText("Дублирование ObjectID - ", count(ids),
                                                          " (следует нажать FixObjID)")),
                ids);

    tree_.appendChild(parentNode, attachedLine(of(FindingRule::RepairedViewReference).size(), repairsWritten));

    const auto unlinked = of(FindingRule::UnlinkedView);
    const ReportTree::NodeId section = tree_.appendChild(
        parentNode, sectionText("Отстутвие связей между Видами - ", count(unlinked), " (следует исправить в SCADA)"));
    for (const Finding &f : unlinked)
        tree_.appendChild(section, f.message);
}

FindingsReport::Outcome FindingsReport::GlobalAnalizy(ReportTree::NodeId parentNode, ReportTree::NodeId TN,
                                                      std::span<const RecIndex> repaired, bool repairsWritten)
{
    Outcome out;
    buildIndexes();
    duplicateTags(out.findings);
    unboundTags(out.findings);
    stackedPrimitives(out.findings);
    duplicateObjectIds(out.findings);
    repairedReferences(repaired, repairsWritten, out.findings);
    unlinkedViews(out.findings);

    for (const Finding &f : out.findings)
        ++out.totals[static_cast<std::size_t>(f.rule)];
    out.nilTagCaption = std::to_string(out.totals[1]);
    out.fixObjIdEnabled = out.totals[3] > 0;
    writeSections(parentNode, TN, out.findings, repairsWritten);
    return out;
}

} // namespace mapanalyzer
