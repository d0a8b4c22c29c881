/*
 * Builds small map texts and hand-filled registries for the engine tests, and flattens report
 * trees into indented lines a test can compare. Map texts are nested by plain concatenation: what
 * object() returns goes into view() or mapXml() as a body. Titles, ids and tags are escaped on the
 * way, while bodies and extra markup go in raw and must be well-formed already. runMap() joins the
 * pieces: it writes the text to a temporary folder, runs one session on it and returns the result
 * with its tree lines and log.
 */
#include "support/TestMaps.h"

#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace mapanalyzer::test {
namespace {

// The counter is shared by object() and addRecords() and lasts for the whole process, so the
// number depends on what ran before: a test must not expect a particular one.
std::string freshId()
{
    static int next = 0;
    return "obj-" + std::to_string(++next);
}

void appendLines(const ReportTree &tree, ReportTree::NodeId first, std::size_t depth,
                 std::vector<std::string> &out)
{
    // Iterative: some tests build trees far deeper than a call stack would allow.
    std::vector<std::pair<ReportTree::NodeId, std::size_t>> stack;
    for (ReportTree::NodeId n = first; n != ReportTree::kNone; n = tree.nextSibling(n))
        stack.emplace_back(n, depth);
    // The stack gives back its last entry first, so siblings go in reversed: for A, B it holds B,
    // A and A is printed first.
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty()) {
        // A copy, not a reference, because pop_back() destroys the entry.
        const auto [node, level] = stack.back();
        stack.pop_back();
        out.push_back(std::string(level * 2, ' ') + std::string(tree.text(node)));
        std::vector<std::pair<ReportTree::NodeId, std::size_t>> children;
        for (ReportTree::NodeId c = tree.firstChild(node); c != ReportTree::kNone; c = tree.nextSibling(c))
            children.emplace_back(c, level + 1);
        // The children land above the node's remaining siblings, so a subtree is finished before
        // the next sibling starts: A with children a1 and a2, then B, prints as A, a1, a2, B.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
}

// Enough for element text and double-quoted attributes; an apostrophe passes unchanged, so the
// result does not fit a single-quoted attribute.
std::string escape(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

Guid typeGuid(std::string_view key) { return Guid::fromKey(key); }

std::string object(const Obj &o)
{
    // Only an absent id is replaced; one given as an empty string is written as it is.
    std::string xml = "<Object type=\"" + o.type + "\" id=\"" + escape(o.id ? *o.id : freshId()) + "\"";
    if (!o.subtype.empty())
        xml += " subtype=\"" + o.subtype + "\"";
    xml += ">";
    // One non-zero coordinate is enough: x = 0, y = 5 writes both attributes.
    if (o.x != 0 || o.y != 0)
        xml += "<Origin x=\"" + std::to_string(o.x) + "\" y=\"" + std::to_string(o.y) + "\"/>";
    if (!o.tag.empty())
        xml += "<Tag>" + escape(o.tag) + "</Tag>";
    return xml + o.extra + "</Object>";
}

std::string view(std::string_view title, std::string_view id, std::string_view body)
{
    return "<Container title=\"" + escape(title) + "\" id=\"" + escape(id) + "\">" + std::string(body)
        + "</Container>";
}

std::string mapXml(std::string_view body, std::string_view rootTitle, std::string_view rootId)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Configuration>" + view(rootTitle, rootId, body)
        + "</Configuration>\n";
}

// Each pair shares one thing and differs in the rest: s1 and s2 have one tag at two places, k1 and
// k2 one place with two tags, and the "same" objects one id with different tags and places. Keep
// them apart when adding objects, or one pair starts to meet another's condition.
std::string everyRuleBody()
{
    return object({.tag = "DA.Shared", .x = 5, .y = 5, .id = "s1"})
        + object({.type = kLamp, .tag = "DA.Shared", .x = 30, .y = 5, .id = "s2"})
        + object({.tag = "DA.Stack1", .x = 70, .y = 70, .id = "k1"})
        + object({.type = kLamp, .tag = "DA.Stack2", .x = 70, .y = 70, .id = "k2"})
        + object({.tag = "DA.Id1", .x = 1, .y = 90, .id = "same"})
        + object({.tag = "DA.Id2", .x = 2, .y = 90, .id = "same"})
        + view("Pump", "p1", object({.x = 3, .y = 3, .id = "u1"}));
}

void addRecords(ObjectRegistry &registry, const std::vector<Rec> &recs)
{
    for (const Rec &r : recs) {
        const std::string id = r.id ? *r.id : freshId();
        registry.addObject({typeGuid(r.type), r.tags, r.vid, r.x, r.y, id, r.transformation});
    }
}

std::vector<std::string> viewsOf(const ObjectRegistry &registry, const std::vector<RecIndex> &recs)
{
    std::vector<std::string> vids;
    for (RecIndex i : recs)
        vids.emplace_back(registry.text(registry.rec(i).view));
    return vids;
}

std::vector<std::string> viewsOfGroup(const ObjectRegistry &registry, std::size_t group)
{
    return viewsOf(registry, registry.groups().at(group).records);
}

std::vector<std::string> treeLines(const ReportTree &tree)
{
    std::vector<std::string> lines;
    // kNone as the parent means the top of the tree, so several top-level nodes all come out at
    // level 0.
    appendLines(tree, tree.firstChild(ReportTree::kNone), 0, lines);
    return lines;
}

std::vector<std::string> subtreeLines(const ReportTree &tree, ReportTree::NodeId node)
{
    std::vector<std::string> lines;
    // Without this check kNone would be taken for the top and the whole tree would come back.
    if (node != ReportTree::kNone)
        appendLines(tree, tree.firstChild(node), 0, lines);
    return lines;
}

ReportTree::NodeId findNode(const ReportTree &tree, std::string_view text)
{
    for (ReportTree::NodeId n : tree.preorder())
        if (tree.text(n) == text)
            return n;
    return ReportTree::kNone;
}

std::vector<std::string> linesBelow(const ReportTree &tree, std::string_view text)
{
    const ReportTree::NodeId node = findNode(tree, text);
    // subtreeLines() gives an empty list here, just as for a node without children; the marker
    // line keeps the two apart in a failed comparison.
    if (node == ReportTree::kNone)
        return {"<no node " + std::string(text) + ">"};
    return subtreeLines(tree, node);
}

// Works byte by byte, so a two-byte UTF-8 letter becomes "__". Descriptions that differ only in
// replaced characters get the same name, which gtest does not accept within one suite.
std::string caseName(std::string_view description)
{
    std::string name(description);
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

QByteArray readAll(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::string writeFile(const QTemporaryDir &dir, const std::string &name, std::string_view bytes)
{
    const QString path = dir.filePath(QString::fromStdString(name));
    QFile file(path);
    // EXPECT, because a fatal ASSERT returns without a value and does not compile in a function
    // that returns one. The file is closed on return, so the caller can read the bytes at once.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path.toStdString();
}

RunOutput runMap(std::string_view mapText, const RuleSet &rules, const RuleRegistry &registry)
{
    // Removed on return together with the map and the backups, so callers have only the returned
    // values to look at. The session is declared later and therefore destroyed before the folder.
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    const std::string path = writeFile(dir, "map.conf", mapText);
    RunOptions options;
    options.backupFolder = dir.filePath("backup").toStdString();
    options.registry = registry;
    options.rules = rules;
    AnalysisSession session(options);
    RunOutput out;
    out.result = session.run(path);
    out.lines = treeLines(out.result.tree);
    const auto &log = session.log().lines();
    // firstLogLine is an index into the session's log: with 2 and five lines in the log, the last
    // three are copied.
    out.log.assign(log.begin() + static_cast<std::ptrdiff_t>(out.result.firstLogLine), log.end());
    return out;
}

} // namespace mapanalyzer::test
