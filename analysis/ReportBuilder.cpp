/*
 * Writes an analysis run into two outputs: a tree of report nodes and a plain log. Inventory goes
 * to both, findings and scripts only to the tree, and the closing object count only to the log.
 * Each call appends at the end, so the caller's order of calls is the order of the report. Along
 * the way links_ collects node ids, so that a finding's index or a duplicate tag can later be
 * traced to its place in the tree.
 */
#include "analysis/ReportBuilder.h"

#include "analysis/FindingsReport.h"
#include "analysis/TreePathBuilder.h"
#include "analysis/rules/RepairedViewReferenceRule.h"
#include "analysis/rules/RuleRegistry.h"

#include <algorithm>

namespace mapanalyzer {
namespace {

// Nothing is put between the parts, so the title and the advice must bring their own spacing. A
// count of 0 leaves the advice out.
std::string sectionText(std::string_view title, std::int64_t count, std::string_view advice)
{
    std::string text = std::string(title) + std::to_string(count);
    if (count > 0)
        text += advice;
    return text;
}

} // namespace

void ReportBuilder::addInventory(const Inventory &inventory)
{
    const ReportTree::NodeId root = tree_.appendChild(ReportTree::kNone, "Примитивы на карте");
    // Runs on across groups: after a group of two entries the next group starts at 3.
    int position = 1;
    bool first = true;
    for (const InventoryGroup &group : inventory.groups) {
        const ReportTree::NodeId groupNode = tree_.appendChild(root, group.caption + std::to_string(group.count));
        if (!first)
            log_.add("");
        first = false;
        log_.add(group.logHeading);
        for (const InventoryEntry &entry : group.entries) {
            // Without a node of its own an entry hangs its headings straight under the group, and
            // its name and count then appear only in the log.
            const ReportTree::NodeId typeNode =
                entry.ownNode ? tree_.appendChild(groupNode, entry.name + " - " + std::to_string(entry.count))
                              : groupNode;
            addEntry(entry, typeNode, position++);
        }
    }
    tree_.setExpanded(root, true);
}

void ReportBuilder::addEntry(const InventoryEntry &entry, ReportTree::NodeId typeNode, int position)
{
    log_.add(std::to_string(position) + ". " + entry.name);
    log_.add("Общее число: " + std::to_string(entry.count));
    if (!entry.unboundViews.empty()) {
        const std::string text = "Не привязанны к тегам (на видах):";
        log_.add(text);
        const ReportTree::NodeId heading = tree_.appendChild(typeNode, text);
        int k = 0;
        for (const std::string &view : entry.unboundViews)
            addLine(heading, std::to_string(++k) + " " + view);
    }
    if (!entry.sharedTags.empty()) {
        const std::string text = "Дублирование тегов (по видам):";
        log_.add(text);
        const ReportTree::NodeId heading = tree_.appendChild(typeNode, text);
        for (const InventoryEntry::SharedTag &run : entry.sharedTags) {
            const std::string tagText = "Тег - " + run.tag;
            log_.add(tagText);
            const ReportTree::NodeId tagNode = tree_.appendChild(heading, tagText);
            // addFindings resets the other links but not these, so tag links outlast it.
            links_.tagLines.emplace_back(tagNode, run.tag);
            for (const auto &[number, view] : run.views)
                addLine(tagNode, std::to_string(number) + " " + view);
        }
    }
    log_.add("");
}

void ReportBuilder::addLine(ReportTree::NodeId parent, const std::string &text)
{
    log_.add(text);
    tree_.appendChild(parent, text);
}

ReportTree::NodeId ReportBuilder::addFindings(std::span<const Finding> findings, bool repairsWritten,
                                              const RuleRegistry &registry, const RuleSet &rules)
{
    // Indexed like `findings`; an entry stays kNone when its section lists no lines.
    links_.lines.assign(findings.size(), ReportTree::kNone);
    links_.sections.clear();
    links_.root = tree_.appendChild(ReportTree::kNone, std::string(kFindingsTitle));
    std::size_t next = 0; // findings come rule by rule, in registry order
    for (const Rule *rule : registry) {
        if (!rules.contains(rule))
            continue;
        // With three findings of one rule and two of the next, the sections start at 0 and 3. A
        // rule without findings still gets a section, counting 0. A finding whose rule is not in
        // `rules` would hold `next` in place and leave all later sections empty.
        const std::size_t first = next;
        while (next < findings.size() && findings[next].rule == rule)
            ++next;
        const std::span<const Finding> listed = findings.subspan(first, next - first);
        const std::string line = rule->layout == SectionLayout::Repairs
            ? repairedReferencesLine(listed.size(), repairsWritten)
            : sectionText(rule->title, static_cast<std::int64_t>(listed.size()), rule->advice);
        const ReportTree::NodeId node = tree_.appendChild(links_.root, line);
        links_.sections.emplace_back(rule, node);
        appendSection(node, rule->layout, listed, first);
    }
    tree_.setExpanded(links_.root, true);
    return links_.root;
}

// `first` is the section's offset in the full list of findings: with `first` 3, the section's
// second finding is tied at lines[4].
void ReportBuilder::appendSection(ReportTree::NodeId node, SectionLayout layout, std::span<const Finding> findings,
                                  std::size_t first)
{
    switch (layout) {
    case SectionLayout::Groups: appendGroups(node, findings, first); break;
    case SectionLayout::Paths: appendPaths(node, findings, first); break;
    case SectionLayout::Lines:
        for (std::size_t i = 0; i < findings.size(); ++i)
            links_.lines[first + i] = tree_.appendChild(node, findings[i].message);
        break;
    case SectionLayout::Repairs: break;
    }
}

void ReportBuilder::appendGroups(ReportTree::NodeId parent, std::span<const Finding> findings, std::size_t first)
{
    ReportTree::NodeId node = ReportTree::kNone;
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const Finding &f = findings[i];
        // The kNone test opens the first heading even when its group number is 0, the starting
        // value of `group`. Only neighbours are merged: groups 0, 0, 1, 0 give three headings.
        if (node == ReportTree::kNone || f.group != group) {
            node = tree_.appendChild(parent, f.context);
            group = f.group;
        }
        links_.lines[first + i] = tree_.appendChild(node, f.message);
    }
}

void ReportBuilder::appendPaths(ReportTree::NodeId parent, std::span<const Finding> findings, std::size_t first)
{
    std::vector<std::string> paths;
    paths.reserve(findings.size());
    for (const Finding &f : findings)
        paths.push_back(f.context + "~" + f.message);
    const std::vector<ReportTree::NodeId> leaves = addPaths(paths, parent);
    // Relies on addPaths giving one node per path in the order of `paths`, however the tree sorts
    // them; an override must keep to that, as extra nodes would overwrite the next section's
    // links.
    std::copy(leaves.begin(), leaves.end(), links_.lines.begin() + static_cast<std::ptrdiff_t>(first));
}

std::vector<ReportTree::NodeId> ReportBuilder::addPaths(const std::vector<std::string> &paths,
                                                        ReportTree::NodeId parent)
{
    return addPathsToTree(tree_, paths, parent, collator_);
}

void ReportBuilder::addObjectCount(std::int32_t counted)
{
    log_.add("");
    log_.add("Общее число объектов карты: " + std::to_string(counted));
}

void ReportBuilder::addScripts(const ScriptUsage &scripts)
{
    // Checked before the root is added, so no bare heading is left behind. Once shown, a list
    // without names still gets its caption.
    if (!scripts.shown())
        return;
    const ReportTree::NodeId root = tree_.appendChild(ReportTree::kNone, "Используемые скрипты в Текстовое поле");
    for (const ScriptUsage::List &list : scripts.lists) {
        const ReportTree::NodeId sub = tree_.appendChild(root, list.caption);
        for (const QString &name : list.names)
            tree_.appendChild(sub, name.toStdString());
    }
}

} // namespace mapanalyzer
