/*
 * Writes a run's result or a signal index to a stream as text, JSON or CSV. Every JSON string goes
 * through jsonString, which repairs the UTF-8 before escaping; CSV repairs signal and view names
 * first and then quotes the fields that need it. The two counters enter the JSON unquoted, so
 * their captions must be valid JSON values as they stand.
 */
#include "cli/ReportPrinter.h"

#include "analysis/OpcSignalIndex.h"

#include <QString>
#include <cstdio>
#include <vector>

namespace mapanalyzer {
namespace {

std::string validUtf8(std::string_view text)
{
    const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
    return QString::fromUtf8(bytes).toStdString();
}

// Quotes only a field holding a comma, a quote or a line break, and doubles the quotes inside: a"b
// becomes "a""b", while ab stays as it is.
std::string csvField(const std::string &text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

} // namespace

std::string jsonString(std::string_view raw)
{
    const std::string text = validUtf8(raw);
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

void printTextReport(std::ostream &out, const RunResult &result)
{
    const ReportTree &tree = result.tree;
    // Filled while walking: preorder reaches a parent before its children, so depth[parent] is
    // ready when a child needs it. A node without a parent gets 0, its grandchild 2 and thus four
    // blanks.
    std::vector<std::size_t> depth(tree.size() + 1, 0);
    for (ReportTree::NodeId n : tree.preorder()) {
        const ReportTree::NodeId parent = tree.parent(n);
        depth[n] = parent == ReportTree::kNone ? 0 : depth[parent] + 1;
        out << std::string(depth[n] * 2, ' ') << tree.text(n) << '\n';
    }
    out << "Общее число примитивов карты: " << result.countCaption << '\n';
    out << "из них непривязано тегов: " << result.nilTagCaption << '\n';
}

void printJsonReport(std::ostream &out, const RunResult &result, const HiddenLog *log)
{
    const ReportTree &tree = result.tree;
    out << "{\"primitives\": " << result.countCaption << ", \"unbound\": " << result.nilTagCaption
        << ", \"fixObjId\": " << (result.fixObjIdEnabled ? "true" : "false") << ", \"tree\": [";
    // Iterative, since a tree path with many "~" can nest nodes arbitrarily deep.
    std::vector<ReportTree::NodeId> open; // nodes whose children are being written
    ReportTree::NodeId next = tree.firstChild(ReportTree::kNone);
    bool first = true;
    // Each turn either opens `next` and goes down to its first child, or closes the innermost open
    // node and goes on to its sibling. For A with child B, followed by C: open A, open B, close B,
    // close A, open C, close C. `first` is true just after going down and false after a close,
    // which puts the comma before C but not before B. The walk ends when there is no next node and
    // nothing is left open.
    for (;;) {
        if (next != ReportTree::kNone) {
            out << (first ? "" : ", ") << "{\"text\": " << jsonString(tree.text(next)) << ", \"children\": [";
            open.push_back(next);
            next = tree.firstChild(next);
            first = true;
            continue;
        }
        if (open.empty())
            break;
        out << "]}";
        next = tree.nextSibling(open.back());
        open.pop_back();
        first = false;
    }
    out << "]";
    if (log) {
        out << ", \"log\": [";
        bool firstLine = true;
        for (const std::string &line : log->lines()) {
            out << (firstLine ? "" : ", ") << jsonString(line);
            firstLine = false;
        }
        out << "]";
    }
    out << "}\n";
}

void printSignalsCsv(std::ostream &out, const OpcSignalIndex &index)
{
    out << "signal,type,type name,view\n";
    // A signal without uses gives no row.
    for (const std::string &signal : index.signalNames())
        for (const SignalUse &use : index.uses(signal))
            out << csvField(validUtf8(signal)) << ',' << use.type.toString() << ',' << csvField(use.typeName)
                << ',' << csvField(validUtf8(use.view)) << '\n';
}

void printSignalsJson(std::ostream &out, const OpcSignalIndex &index)
{
    out << "[";
    // Kept outside both loops, since the commas separate uses across signals, not just those
    // within one signal.
    bool first = true;
    for (const std::string &signal : index.signalNames())
        for (const SignalUse &use : index.uses(signal)) {
            out << (first ? "" : ",\n ") << "{\"signal\": " << jsonString(signal) << ", \"type\": \""
                << use.type.toString() << "\", \"typeName\": " << jsonString(use.typeName)
                << ", \"view\": " << jsonString(use.view) << "}";
            first = false;
        }
    out << "]\n";
}

} // namespace mapanalyzer
