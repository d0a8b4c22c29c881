#include "analysis/FindingsReport.h"

#include "analysis/PrimCatalogue.h"
#include "analysis/RecordTests.h"
#include "analysis/TreePathBuilder.h"

#include <algorithm>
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

bool FindingsReport::FindAllInfo(TextId tag, std::vector<std::string> &sl, std::vector<RecIndex> *marked)
{
    const RecordTests tests(registry_);
    sl.clear();
    bool found = false;
    for (const TPrimGroup &group : registry_.groups()) {
        const std::string name = GetPrimName(group.PrimGuid);
        if (name.empty() || IsTaglessType(group.PrimGuid))
            continue;
        for (RecIndex i : group.Recs) {
            TMyRec &r = registry_.rec(i);
            if (r.Flag)
                continue;
            const bool match = tag == TextPool::kEmpty ? (r.tagCount > 0 && tests.HasUnboundTag(r)) : tests.HasTag(r, tag);
            if (!match)
                continue;
            r.Flag = true;
            if (marked)
                marked->push_back(i);
            if (tag == TextPool::kEmpty)
                sl.push_back(registry_.text(r.Vid) + "~" + name);
            else
                sl.push_back("Тип - " + name + ". Вид - " + registry_.text(r.Vid));
            found = true;
        }
    }
    return found;
}

bool FindingsReport::FindAllInfoXY(const TMyRec &P, std::vector<std::string> &sl)
{
    if (P.X == 0 && P.Y == 0)
        return false;
    sl.clear();
    bool found = false;
    for (const TPrimGroup &group : registry_.groups()) {
        const std::string name = GetPrimName(group.PrimGuid);
        if (name.empty())
            continue;
        for (RecIndex i : group.Recs) {
            TMyRec &r = registry_.rec(i);
            if (r.Flag || r.X != P.X || r.Y != P.Y || r.Transformation != P.Transformation || r.Vid != P.Vid)
                continue;
            r.Flag = true;
            sl.push_back("Тип - " + name + ". Тег - " + registry_.firstTag(r));
            found = true;
        }
    }
    return found;
}

bool FindingsReport::FindAllDublicateObjID(const TMyRec &P, std::vector<std::string> &sl)
{
    // Identifiers must be unique whatever the type or position: every group is searched,
    // records at the origin included.
    sl.clear();
    bool found = false;
    for (const TPrimGroup &group : registry_.groups()) {
        for (RecIndex i : group.Recs) {
            TMyRec &r = registry_.rec(i);
            if (r.Flag || r.ID != P.ID)
                continue;
            r.Flag = true;
            sl.push_back(registry_.text(r.Vid) + ". " + registry_.firstTag(r));
            found = true;
        }
    }
    return found;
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
    AddPathsToTree(tree_, sl, section, collator_);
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
            if (!FindAllInfoXY(R, sl) || sl.size() <= 1)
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
    for (const TPrimGroup &group : registry_.groups()) {
        const std::string typeName = GetPrimName(group.PrimGuid);
        for (RecIndex i : group.Recs) {
            const TMyRec &R = registry_.rec(i);
            if (!FindAllDublicateObjID(R, sl) || sl.size() <= 1)
                continue;
            total += static_cast<std::int64_t>(sl.size());
            for (const std::string &s : sl)
                paths.push_back(typeName + "~" + registry_.text(R.ID) + "~" + s);
        }
    }
    tree_.setText(section, sectionText("Дублирование ObjectID - ", total, " (следует нажать FixObjID)"));
    AddPathsToTree(tree_, paths, section, collator_);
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
