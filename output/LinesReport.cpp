/*
 * Prints findings as single lines for problem matchers, with no state carried from one report to
 * the next. writeReportLines does the work for both the vector function and the stream class, so
 * the two give the same text.
 */
#include "output/LinesReport.h"

#include "output/RuleText.h"
#include "output/StreamEscape.h"
#include "output/TextReport.h"

namespace mapanalyzer {

namespace {

void writeContext(std::ostream &out, const FindingLocation &place)
{
    out << " (view " << EscapedText{place.viewPath};
    if (place.kind == FindingLocation::Kind::Primitive)
        out << ", object " << EscapedText{place.objectId};
    if (!place.tag.empty())
        out << ", tag " << EscapedText{place.tag};
    out << ')';
}

void writeMessage(std::ostream &out, const Finding &finding)
{
    if (finding.message.empty()) // the matchers need some text before the rule id
        out << ruleText(finding.rule).shortDescription;
    else
        writeEscapedText(out, finding.message);
}

void writeReportLines(std::ostream &out, const MapReport &report)
{
    const std::vector<Finding> &findings = report.result.findings;
    // The index has to count hidden findings too, since report.state(i) looks it up in the full
    // list.
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const Finding &finding = findings[i];
        if (!report.shows(finding.rule))
            continue;
        // The ending is the same for all lines of a finding, so it is built once, newline
        // included; for a new finding it is " (new) [rule-id]".
        std::string tail;
        if (report.baselineApplied)
            tail = report.state(i) == BaselineState::New ? " (new)" : " (known)";
        tail += " [" + std::string(ruleId(finding.rule)) + "]\n";
        // The loop below prints nothing when there are no locations, so such a finding gets its
        // line here, with a default place and no view context.
        if (finding.locations.empty()) {
            out << placeText(report.file, {}) << ": warning: ";
            writeMessage(out, finding);
            out << tail;
        }
        for (const FindingLocation &place : finding.locations) {
            out << placeText(report.file, place.place) << ": warning: ";
            writeMessage(out, finding);
            writeContext(out, place);
            out << tail;
        }
    }
}

class LinesReportStream final : public ReportStream {
public:
    explicit LinesReportStream(std::ostream &out) : out_(out) {}
    void write(const MapReport &report) override { writeReportLines(out_, report); }
    // Lines stand on their own, so there is nothing to close.
    void finish() override {}

private:
    std::ostream &out_;
};

} // namespace

void writeLines(std::ostream &out, const std::vector<MapReport> &reports)
{
    for (const MapReport &report : reports)
        writeReportLines(out, report);
}

std::unique_ptr<ReportStream> linesReportStream(std::ostream &out) { return std::make_unique<LinesReportStream>(out); }

} // namespace mapanalyzer
