#include "support/LiteralReports.h"

#include "analysis/MapWalker.h"
#include "analysis/PrimCatalogue.h"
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

int compareBySharedTag(const ObjectRegistry &registry, RecIndex a, RecIndex pivot)
{
    if (a == pivot) // a record shares its tags with itself
        return 0;
    const RecordTests tests(registry);
    return tests.hasAnyTag(registry.rec(a), registry.tags(registry.rec(pivot))) ? 0 : 1;
}

void sortRange(const ObjectRegistry &registry, std::vector<RecIndex> &list, long L, long R)
{
    long I;
    do {
        I = L;
        long J = R;
        const RecIndex P = list[static_cast<std::size_t>((L + R) / 2)];
        do {
            while (compareBySharedTag(registry, list[static_cast<std::size_t>(I)], P) < 0)
                ++I;
            while (compareBySharedTag(registry, list[static_cast<std::size_t>(J)], P) > 0)
                --J;
            if (I <= J) {
                if (I != J)
                    std::swap(list[static_cast<std::size_t>(I)], list[static_cast<std::size_t>(J)]);
                ++I;
                --J;
            }
        } while (I <= J);
        if (L < J)
            sortRange(registry, list, L, J);
        L = I;
    } while (I < R);
}

} // namespace

void literalSortBySharedTag(const ObjectRegistry &registry, std::vector<RecIndex> &recs)
{
    if (recs.size() >= 2)
        sortRange(registry, recs, 0, static_cast<long>(recs.size()) - 1);
}

namespace {

struct LiteralTreeBuilder {
    ReportTree &tree;
    const LocaleCollator &collator;
    std::vector<std::pair<QString, ReportTree::NodeId>> cache; // sorted by key, case-insensitively

    QString keyOf(const std::string &segment, ReportTree::NodeId parent) const
    {
        // The parent's identity as a fixed-width number, as an address would be.
        return QString::fromStdString(segment) + QString::number(parent).rightJustified(10, QLatin1Char('0'));
    }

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
                cache.insert(it, {key, c});
                return c;
            }
        return ReportTree::kNone;
    }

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
    LiteralTreeBuilder builder{tree, collator, {}};
    std::vector<ReportTree::NodeId> leaves;
    for (const std::string &path : paths)
        leaves.push_back(builder.AddPathNode(parent, path));
    return leaves;
}

bool LiteralFindingsReport::findByTag(TextId tag, std::vector<Candidate> &found)
{
    const RecordTests tests(registry_);
    found.clear();
    const auto &groups = registry_.groups();
    for (std::uint32_t g = 0; g < groups.size(); ++g) {
        if (primitiveName(groups[g].type).empty() || isTaglessType(groups[g].type))
            continue;
        for (RecIndex i : records(g)) {
            const ObjectRecord &r = registry_.rec(i);
            if (marked(i))
                continue;
            const bool match = tag == TextPool::kEmpty ? (r.tagCount > 0 && tests.hasUnboundTag(r)) : tests.hasTag(r, tag);
            if (!match)
                continue;
            mark(i);
            found.push_back({i, g});
        }
    }
    return !found.empty();
}

bool LiteralFindingsReport::findStacked(RecIndex p, std::vector<Candidate> &found)
{
    const ObjectRecord &P = registry_.rec(p);
    if (P.x == 0 && P.y == 0)
        return false;
    found.clear();
    const auto &groups = registry_.groups();
    for (std::uint32_t g = 0; g < groups.size(); ++g) {
        if (primitiveName(groups[g].type).empty())
            continue;
        for (RecIndex i : records(g)) {
            const ObjectRecord &r = registry_.rec(i);
            if (marked(i) || r.x != P.x || r.y != P.y || r.transformation != P.transformation || r.view != P.view)
                continue;
            mark(i);
            found.push_back({i, g});
        }
    }
    return !found.empty();
}

bool LiteralFindingsReport::findById(RecIndex p, std::vector<Candidate> &found)
{
    const ObjectRecord &P = registry_.rec(p);
    found.clear();
    const auto &groups = registry_.groups();
    for (std::uint32_t g = 0; g < groups.size(); ++g)
        for (RecIndex i : records(g)) {
            const ObjectRecord &r = registry_.rec(i);
            if (marked(i) || r.id != P.id)
                continue;
            mark(i);
            found.push_back({i, g});
        }
    return !found.empty();
}

RunResult literalRun(const std::string &mapPath, HiddenLog &log)
{
    RunResult result;
    result.firstLogLine = log.size();
    try {
        ObjectRegistry registry;
        ViewList views;
        std::vector<RecIndex> repaired;
        {
            MapWalk walked = walkMap(readMapOutline(readMapBytes(mapPath)), log);
            registry = std::move(walked.registry);
            views = std::move(walked.views);
            repaired = walked.countedReferences();
            result.faultyReferenceCount = static_cast<std::uint32_t>(repaired.size());
        }
        const LocaleCollator collator;
        const Inventory inventory = LiteralInventoryReport(registry).take();
        const std::int32_t counter = inventory.counted;
        const auto outcome = LiteralFindingsReport(registry, inventory.order, views).analyse(repaired, false);
        LiteralReportBuilder builder(result.tree, log, collator);
        builder.addInventory(inventory);
        builder.addFindings(outcome.findings, false);
        result.findingLinks = builder.links();
        result.nilTagCaption = outcome.nilTagCaption;
        result.findingTotals = outcome.totals;
        result.fixObjIdEnabled = outcome.fixObjIdEnabled;
        log.add("");
        log.add("Общее число объектов карты: " + std::to_string(counter));
        result.countCaption = std::to_string(counter);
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
                                   "count " + result.countCaption, "nil " + result.nilTagCaption,
                                   std::string("fix ") + (result.fixObjIdEnabled ? "on" : "off")};
    std::vector<std::size_t> depth(result.tree.size() + 1, 0);
    for (ReportTree::NodeId n : result.tree.preorder()) {
        const auto parent = result.tree.parent(n);
        depth[n] = parent == ReportTree::kNone ? 0 : depth[parent] + 1;
        lines.push_back(std::string(depth[n], '.') + (result.tree.expanded(n) ? "+" : " ") + result.tree.text(n));
    }
    for (std::size_t i = result.firstLogLine; i < logLines.size(); ++i)
        lines.push_back("log " + logLines[i]);
    return lines;
}

} // namespace mapanalyzer::literal
