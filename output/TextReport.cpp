#include "output/TextReport.h"

#include "output/StreamEscape.h"
#include "output/TextEscape.h"

namespace mapanalyzer {

namespace {

std::string_view stateWord(BaselineState state) { return state == BaselineState::New ? "new" : "known"; }

void writeBaselineLines(std::ostream &out, const MapReport &report)
{
    const std::vector<Finding> &findings = report.result.findings;
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const Finding &finding = findings[i];
        if (!report.shows(finding.rule))
            continue;
        out << stateWord(report.state(i)) << ' ' << ruleId(finding.rule) << ": " << EscapedText{finding.message};
        for (const FindingLocation &place : finding.locations)
            out << ' ' << placeText(report.file, place.place);
        out << '\n';
    }
}

template <class Write>
void eachHeaded(std::ostream &out, const std::vector<MapReport> &reports, Write write)
{
    if (reports.size() == 1) {
        if (reports.front().result.completed())
            write(reports.front());
        return;
    }
    for (std::size_t i = 0; i < reports.size(); ++i) {
        out << (i ? "\n" : "") << "==> ";
        writeEscapedFileName(out, reports[i].file);
        out << " <==\n";
        if (reports[i].result.completed())
            write(reports[i]);
    }
}

} // namespace

std::string placeText(const std::string &file, const SourcePlace &place)
{
    return escapedPlaceFile(file) + ':' + std::to_string(place.known() ? place.line : 1) + ':'
        + std::to_string(place.known() && place.column ? place.column : 1);
}

void writeTextReport(std::ostream &out, const MapReport &report)
{
    const RunResult &result = report.result;
    const ReportTree &tree = result.tree;
    const std::vector<bool> hidden = report.hiddenNodes();
    std::vector<std::size_t> depth(tree.size() + 1, 0);
    for (ReportTree::NodeId n : tree.preorder()) {
        const ReportTree::NodeId parent = tree.parent(n);
        depth[n] = parent == ReportTree::kNone ? 0 : depth[parent] + 1;
        if (hidden[n])
            continue;
        const auto &text = tree.text(n);
        out << std::string(depth[n] * 2, ' ');
        writeEscapedText(out, text); // one node a line, whatever a tag or title holds
        out << '\n';
    }
    out << "Общее число примитивов карты: " << result.countCaption << '\n';
    out << "из них непривязано тегов: " << result.nilTagCaption << '\n';
    if (report.baselineApplied)
        writeBaselineLines(out, report);
}

void writeTextReports(std::ostream &out, const std::vector<MapReport> &reports)
{
    eachHeaded(out, reports, [&out](const MapReport &report) { writeTextReport(out, report); });
}

void writeTextSummary(std::ostream &out, const std::vector<MapReport> &reports)
{
    eachHeaded(out, reports, [&out](const MapReport &report) {
        for (const Rule *rule : report.registry()) {
            if (!report.shows(rule))
                continue;
            out << rule->id << ": " << report.count(rule);
            if (report.baselineApplied)
                out << ", new: " << report.newCount(rule);
            out << '\n';
        }
    });
}

} // namespace mapanalyzer
