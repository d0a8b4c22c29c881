/*
 * Computes a run's reports by plain repeated passes, as a reference to compare the indexed engine
 * with. literalRun walks the map, takes the inventory, whose record order comes from the quicksort
 * here, and hands that order to literalFindings. There the searches share one set of marks, which
 * decides which records can still be found and is cleared between rules. The inventory, findings
 * and script usage then go into the tree in that order, and describe flattens the result into
 * comparable lines.
 */
#include "support/LiteralReports.h"

#include "analysis/MapWalker.h"
#include "analysis/PrimCatalogue.h"
#include "analysis/PrimitiveLocation.h"
#include "analysis/rules/DuplicateObjectIdRule.h"
#include "analysis/rules/DuplicateTagRule.h"
#include "analysis/rules/RepairedViewReferenceRule.h"
#include "analysis/rules/StackedPrimitivesRule.h"
#include "analysis/rules/UnboundTagRule.h"
#include "analysis/rules/UnlinkedViewRule.h"
#include "analysis/RecordTests.h"
#include "analysis/ScriptUsageReport.h"
#include "map/LocaleCollator.h"
#include "map/MapOutline.h"
#include "map/MapPath.h"
#include "map/MapError.h"
#include "map/TextLineFile.h"

#include <algorithm>

namespace mapanalyzer::literal {

namespace {

// Gives 0 or 1 but never a negative number, so it is no true ordering and the outcome depends on
// the exact steps of the sort. The pivot equals itself even when it has no tags, which gives the
// scan from the right a place to stop.
int compareBySharedTag(const ObjectRegistry &registry, RecIndex a, RecIndex pivot)
{
    if (a == pivot) // a record shares its tags with itself
        return 0;
    const RecordTests tests(registry);
    return tests.hasAnyTag(registry.rec(a), registry.tags(registry.rec(pivot))) ? 0 : 1;
}

// Sorts low..high inclusive. Take A, B, C where only A and C share a tag. The pivot is B; the
// right scan passes C and stops at B, and the swap gives B, A, C. The next round covers positions
// 1 and 2 with pivot A; C shares its tag, so they swap too and the result is B, C, A. Records that
// compare equal do change places, so a stable sort would not give the same order.
void sortRange(const ObjectRegistry &registry, std::vector<RecIndex> &list, long low, long high)
{
    const auto at = [&list](long i) -> RecIndex & { return list[static_cast<std::size_t>(i)]; };
    long left;
    do {
        left = low;
        long right = high;
        // A copy, not a reference: the swaps below may move the pivot record, and the scans must
        // go on comparing with the same one.
        const RecIndex pivot = at((low + high) / 2);
        do {
            // With this compare the condition is never true, so left moves only after a swap or
            // when the two positions meet.
            while (compareBySharedTag(registry, at(left), pivot) < 0)
                ++left;
            while (compareBySharedTag(registry, at(right), pivot) > 0)
                --right;
            if (left <= right) {
                if (left != right)
                    std::swap(at(left), at(right));
                ++left;
                --right;
            }
        } while (left <= right);
        // Recursion takes the left part, while the outer loop goes on with the right part by
        // raising low.
        if (low < right)
            sortRange(registry, list, low, right);
        low = left;
    } while (left < high);
}

} // namespace

void literalSortBySharedTag(const ObjectRegistry &registry, std::vector<RecIndex> &recs)
{
    // With an empty list high would be -1 and the pivot would be read from element 0, which does
    // not exist.
    if (recs.size() >= 2)
        sortRange(registry, recs, 0, static_cast<long>(recs.size()) - 1);
}

namespace {

struct LiteralTreeBuilder {
    ReportTree &tree;
    const LocaleCollator &collator;
    std::vector<std::pair<QString, ReportTree::NodeId>> cache; // sorted by key, case-insensitively

    // Puts the parent into the key so that equal segments under different parents stay apart: "A"
    // under node 12 becomes "A0000000012".
    QString keyOf(const std::string &segment, ReportTree::NodeId parent) const
    {
        // The parent's identity as a fixed-width number, as an address would be.
        return QString::fromStdString(segment) + QString::number(parent).rightJustified(10, QLatin1Char('0'));
    }

    // Looks in the key list first, by the collator, and then among the siblings by exact text. The
    // two can disagree: once "Door" is in the list, "door" under the same parent gives the "Door"
    // node if the collator ignores case, even when a sibling "door" exists.
    ReportTree::NodeId FindChildNode(ReportTree::NodeId parent, const std::string &segment)
    {
        const QString key = keyOf(segment, parent);
        auto it = std::lower_bound(cache.begin(), cache.end(), key, [&](const auto &e, const QString &k) {
            return collator.compare(e.first, k) < 0;
        });
        if (it != cache.end() && collator.compare(it->first, key) == 0)
            return it->second;
        for (ReportTree::NodeId c = tree.firstChild(parent); c != ReportTree::kNone; c = tree.nextSibling(c))
            if (tree.text(c) == segment) {
                // The list grows only here, when a node is found among its siblings. A node just
                // appended gets its key on the next lookup, and that timing affects which
                // spellings are merged. The position from lower_bound is still valid, as nothing
                // has changed the list since.
                cache.insert(it, {key, c});
                return c;
            }
        return ReportTree::kNone;
    }

    // Takes one segment per call: "A~B" finds or adds A, then B below it. An empty path gives the
    // parent itself, so a trailing "~" adds no node, while "A~~B" puts a node with empty text
    // between A and B.
    ReportTree::NodeId AddPathNode(ReportTree::NodeId parent, const std::string &path)
    {
        if (path.empty())
            return parent;
        const std::size_t sep = path.find('~');
        const std::string segment = path.substr(0, sep);
        const std::string rest = sep == std::string::npos ? std::string() : path.substr(sep + 1);
        ReportTree::NodeId node = FindChildNode(parent, segment);
        if (node == ReportTree::kNone)
            node = tree.appendChild(parent, segment);
        return AddPathNode(node, rest);
    }
};

} // namespace

std::vector<ReportTree::NodeId> literalAddPathsToTree(ReportTree &tree, const std::vector<std::string> &paths,
                                                      ReportTree::NodeId parent, const LocaleCollator &collator)
{
    // The key list starts empty for each call, so no spelling is remembered from earlier paths.
    // The result has one node per path, in the order of the paths, and repeated paths give the
    // same node twice.
    LiteralTreeBuilder builder{tree, collator, {}};
    std::vector<ReportTree::NodeId> leaves;
    for (const std::string &path : paths)
        leaves.push_back(builder.AddPathNode(parent, path));
    return leaves;
}

namespace {

// The three searches, each a pass over every record of the groups it searches.
class LiteralSearch {
public:
    LiteralSearch(const ObjectRegistry &registry, const RecordOrder &order)
        : registry_(registry), order_(order), marks_(registry.recordCount(), false)
    {
    }

    void clearMarks() { std::fill(marks_.begin(), marks_.end(), false); }
    bool marked(RecIndex i) const { return marks_[i]; }
    void unmark(RecIndex i) { marks_[i] = false; }
    std::string groupName(std::size_t g) const { return primitiveName(registry_.groups()[g].type); }

    // The empty tag asks another question: which records have tags of which some are unbound.
    // Types without a name and tagless types are never found either way.
    bool findByTag(TextId tag, std::vector<FindingsReport::Candidate> &found)
    {
        const RecordTests tests(registry_);
        return find(found, [&](std::uint32_t g, const ObjectRecord &r) {
            if (groupName(g).empty() || isTaglessType(registry_.groups()[g].type))
                return false;
            return tag == TextPool::kEmpty ? (r.tagCount > 0 && tests.hasUnboundTag(r)) : tests.hasTag(r, tag);
        });
    }
    // A record at 0,0 is not searched for, and `found` then keeps its old contents, so the caller
    // must test the result before reading it.
    bool findStacked(RecIndex p, std::vector<FindingsReport::Candidate> &found)
    {
        const ObjectRecord &at = registry_.rec(p);
        if (at.x == 0 && at.y == 0)
            return false;
        return find(found, [&](std::uint32_t g, const ObjectRecord &r) {
            return !groupName(g).empty() && r.x == at.x && r.y == at.y && r.transformation == at.transformation
                && r.view == at.view;
        });
    }
    bool findById(RecIndex p, std::vector<FindingsReport::Candidate> &found)
    {
        const TextId id = registry_.rec(p).id;
        return find(found, [&](std::uint32_t, const ObjectRecord &r) { return r.id == id; });
    }

private:
    // Marks each record it returns, so later searches skip it until it is unmarked or the marks
    // are cleared. The group number indexes both the order and the registry's groups, so the two
    // must list the groups alike.
    template <class Match> bool find(std::vector<FindingsReport::Candidate> &found, Match &&match)
    {
        found.clear();
        for (std::uint32_t g = 0; g < order_.size(); ++g)
            for (RecIndex i : order_[g]) {
                if (marks_[i] || !match(g, registry_.rec(i)))
                    continue;
                marks_[i] = true;
                found.push_back({i, g});
            }
        return !found.empty();
    }

    const ObjectRegistry &registry_;
    const RecordOrder &order_;
    std::vector<bool> marks_;
};

TextId firstTag(const ObjectRegistry &registry, RecIndex i)
{
    const auto tags = registry.tags(registry.rec(i));
    return tags.empty() ? TextPool::kEmpty : tags.front();
}

} // namespace

FindingsReport::Outcome literalFindings(const ObjectRegistry &registry, const RecordOrder &order, const ViewList &views,
                                        std::span<const RecIndex> repaired)
{
    FindingsReport::Outcome out;
    std::vector<Finding> &findings = out.findings;
    LiteralSearch search(registry, order);
    std::vector<FindingsReport::Candidate> found;
    LocationTexts shared(registry);
    const auto place = [&](RecIndex i, TextId tag) {
        return primitiveLocation(registry, i, tag, search.groupName(registry.origin(i).group), shared);
    };
    // Copies the text into a string because the messages below are joined with +, which does not
    // accept a string view.
    const auto viewOf = [&](RecIndex i) { return std::string(registry.text(registry.rec(i).view)); };

    std::uint32_t group = 0;
    for (std::uint32_t g = 0; g < order.size(); ++g)
        for (RecIndex i : order[g])
            for (TextId tag : registry.tags(registry.rec(i))) {
                // Checked for each tag, as an earlier tag of the same record may have marked it.
                // With records {A,B}, {A} and {B}, tag A groups the first two; B is then skipped
                // for the first, and the third finds only itself, so B gives no group.
                if (search.marked(i) || tag == TextPool::kEmpty)
                    continue;
                if (search.findByTag(tag, found) && found.size() > 1) {
                    ++group;
                    for (const auto &c : found)
                        findings.push_back(kDuplicateTagRule.finding("Тип - " + search.groupName(c.group) + ". Вид - " + viewOf(c.rec),
                                                                     place(c.rec, tag), std::string(registry.text(tag)), group));
                } else {
                    // A lone match is released so that it can still be found by another tag: with
                    // {A,B} and {B}, A finds one record, and B then finds both.
                    for (const auto &c : found)
                        search.unmark(c.rec);
                }
            }

    // Records reported as duplicates are still marked and would be missed by this search without
    // the reset.
    search.clearMarks();
    search.findByTag(TextPool::kEmpty, found);
    for (const auto &c : found)
        findings.push_back(kUnboundTagRule.finding(search.groupName(c.group), place(c.rec, firstTag(registry, c.rec)), viewOf(c.rec)));

    search.clearMarks();
    group = 0;
    for (std::uint32_t g = 0; g < order.size(); ++g)
        for (RecIndex i : order[g]) {
            // Marks are not released here. Position, transformation and view are compared for
            // equality, so a record that matched alone has no other partner to be found with
            // later.
            if (!search.findStacked(i, found) || found.size() <= 1)
                continue;
            const ObjectRecord &r = registry.rec(i);
            const std::string spot = "(X:" + std::to_string(r.x) + ",Y:" + std::to_string(r.y) + ") " + viewOf(i);
            ++group;
            for (const auto &c : found)
                findings.push_back(kStackedPrimitivesRule.finding(
                    "Тип - " + search.groupName(c.group) + ". Тег - " + std::string(registry.firstTag(registry.rec(c.rec))),
                    place(c.rec, firstTag(registry, c.rec)), spot, group));
        }

    search.clearMarks();
    group = 0;
    for (std::uint32_t g = 0; g < order.size(); ++g)
        for (RecIndex i : order[g]) {
            // The first record of an id in the inventory's order collects all the others; when
            // their turn comes they are marked and find nothing. The heading therefore names the
            // first record's type, even if others differ.
            if (!search.findById(i, found) || found.size() <= 1)
                continue;
            const std::string typeAndId = search.groupName(g) + "~" + std::string(registry.text(registry.rec(i).id));
            ++group;
            for (const auto &c : found)
                findings.push_back(kDuplicateObjectIdRule.finding(
                    viewOf(c.rec) + ". " + std::string(registry.firstTag(registry.rec(c.rec))),
                    place(c.rec, firstTag(registry, c.rec)), typeAndId, group));
        }

    // The two rules without searches are the engine's own.
    FindingsReport report(registry, order, views);
    const RuleInput input{report, repaired, false};
    kRepairedViewReferenceRule.detect(input, findings);
    kUnlinkedViewRule.detect(input, findings);

    for (const Finding &f : findings)
        out.totals.add(f.rule);
    out.unbound = out.totals[&kUnboundTagRule];
    out.fixObjIdEnabled = out.totals[&kDuplicateObjectIdRule] > 0;
    return out;
}

// A MapError ends the run as failed but keeps what was filled in before it, such as part of the
// tree. Other exceptions pass through to the caller.
RunResult literalRun(const std::string &mapPath, HiddenLog &log)
{
    RunResult result;
    // Taken before the walk writes to the log, so that describe can leave out the lines of earlier
    // runs.
    result.firstLogLine = log.size();
    try {
        ObjectRegistry registry;
        ViewList views;
        std::vector<RecIndex> repaired;
        {
            // The block ends the walk's lifetime once its registry and views have been moved out.
            MapWalk walked = walkMap(readMapOutline(readMapBytes(mapPath)), log);
            registry = std::move(walked.registry);
            views = std::move(walked.views);
            repaired = walked.countedReferences();
            result.faultyReferenceCount = static_cast<std::uint32_t>(repaired.size());
        }
        const LocaleCollator collator;
        // Must come before the findings, since its record order decides the order of candidates
        // and the numbering of groups.
        const Inventory inventory = LiteralInventoryReport(registry).take();
        const std::int32_t counter = inventory.counted;
        const auto outcome = literalFindings(registry, inventory.order, views, repaired);
        LiteralReportBuilder builder(result.tree, log, collator);
        builder.addInventory(inventory);
        builder.addFindings(outcome.findings, false);
        result.findingLinks = builder.links();
        result.unbound = outcome.unbound;
        result.findingTotals = outcome.totals;
        result.fixObjIdEnabled = outcome.fixObjIdEnabled;
        log.add("");
        log.add("Общее число объектов карты: " + std::to_string(counter));
        result.primitives = static_cast<std::uint32_t>(counter);
        // Reads the map file a second time, as text lines, so an error here still fails a run
        // whose findings are already in the tree.
        builder.addScripts(ScriptUsageReport(collator).collect(TextLineFile::read(mapPath).lines));
        result.outcome = RunResult::Outcome::Completed;
    } catch (const MapError &e) {
        result.outcome = RunResult::Outcome::Failed;
        result.error = e.what();
    }
    return result;
}

std::vector<std::string> describe(const RunResult &result, const std::vector<std::string> &logLines)
{
    std::vector<std::string> lines{"outcome " + std::to_string(static_cast<int>(result.outcome)) + " " + result.error,
                                   "count " + std::to_string(result.primitives),
                                   "nil " + (result.unbound ? std::to_string(*result.unbound) : std::string("-")),
                                   std::string("fix ") + (result.fixObjIdEnabled ? "on" : "off")};
    // Preorder visits a parent before its children, so the parent's depth is known when a child
    // needs it. An expanded node at depth 2 is written as "..+" and its text.
    std::vector<std::size_t> depth(result.tree.size() + 1, 0);
    for (ReportTree::NodeId n : result.tree.preorder()) {
        const auto parent = result.tree.parent(n);
        depth[n] = parent == ReportTree::kNone ? 0 : depth[parent] + 1;
        lines.push_back(std::string(depth[n], '.') + (result.tree.expanded(n) ? "+" : " ") + std::string(result.tree.text(n)));
    }
    for (std::size_t i = result.firstLogLine; i < logLines.size(); ++i)
        lines.push_back("log " + logLines[i]);
    return lines;
}

} // namespace mapanalyzer::literal
