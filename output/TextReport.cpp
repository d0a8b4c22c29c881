/*
 * Writes map reports as plain text, either the full tree with its counters or one count per rule.
 * writeTextReports, writeTextSummary and a caller of textReportStream use the same stream class,
 * so headers and blank lines come out alike. The stream holds a pointer to the function that
 * prints one report and a count of those written so far. The number of maps has to be known before
 * the first write, as it decides whether there are headers.
 */
#include "output/TextReport.h"

#include "output/RunCounters.h"
#include "output/StreamEscape.h"
#include "output/TextEscape.h"

namespace mapanalyzer {

namespace {

std::string_view stateWord(BaselineState state) { return state == BaselineState::New ? "new" : "known"; }

void writeBaselineLines(std::ostream &out, const MapReport &report)
{
    const std::vector<Finding> &findings = report.result.findings;
    // Runs over all findings, hidden ones too, since report.state takes the index in the full
    // list; a filtered list would pair findings with the wrong state.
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

using WriteOne = void (*)(std::ostream &out, const MapReport &report);

// The report of the map at `index` among `maps`: several are each headed by their file.
void writeHeaded(std::ostream &out, const MapReport &report, std::size_t index, std::size_t maps, WriteOne write)
{
    if (maps != 1) {
        out << (index ? "\n" : "") << "==> ";
        writeEscapedFileName(out, report.file);
        out << " <==\n";
    }
    // A lone map that did not complete gives no output at all, as it has no header either.
    if (report.result.completed())
        write(out, report);
}

void writeSummary(std::ostream &out, const MapReport &report)
{
    // Goes by the registry, not the findings, so a shown rule is listed even when its count is
    // zero.
    for (const Rule *rule : report.registry()) {
        if (!report.shows(rule))
            continue;
        out << rule->id << ": " << report.count(rule);
        if (report.baselineApplied)
            out << ", new: " << report.newCount(rule);
        out << '\n';
    }
}

class TextReportStream final : public ReportStream {
public:
    TextReportStream(std::ostream &out, std::size_t maps, WriteOne write) : out_(out), maps_(maps), write_(write) {}
    // The old value of written_ is passed: 0 for the first report, which puts no blank line before
    // its header.
    void write(const MapReport &report) override { writeHeaded(out_, report, written_++, maps_, write_); }
    void finish() override {}

private:
    std::ostream &out_;
    std::size_t maps_;
    WriteOne write_;
    std::size_t written_ = 0;
};

void writeAll(std::ostream &out, const std::vector<MapReport> &reports, bool summary)
{
    const std::unique_ptr<ReportStream> stream = textReportStream(out, reports.size(), summary);
    for (const MapReport &report : reports)
        stream->write(report);
    stream->finish();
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
        // Preorder puts a parent before its children, so depth[parent] is ready. Depth is set
        // before the hidden test: a shown node two levels below the root gets four blanks even if
        // its parent was skipped.
        depth[n] = parent == ReportTree::kNone ? 0 : depth[parent] + 1;
        if (hidden[n])
            continue;
        const auto &text = tree.text(n);
        out << std::string(depth[n] * 2, ' ');
        writeEscapedText(out, text); // one node a line, whatever a tag or title holds
        out << '\n';
    }
    for (const RunCounter &counter : runCounters(result.primitives, result.unbound.value_or(0)))
        out << counter.caption << ' ' << counter.value << '\n';
    if (report.baselineApplied)
        writeBaselineLines(out, report);
}

void writeTextReports(std::ostream &out, const std::vector<MapReport> &reports) { writeAll(out, reports, false); }

void writeTextSummary(std::ostream &out, const std::vector<MapReport> &reports) { writeAll(out, reports, true); }

std::unique_ptr<ReportStream> textReportStream(std::ostream &out, std::size_t maps, bool summary)
{
    // The stream keeps a reference to `out`, which must outlive it.
    return std::make_unique<TextReportStream>(out, maps, summary ? writeSummary : writeTextReport);
}

} // namespace mapanalyzer
