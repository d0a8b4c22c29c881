#include "output/LinesReport.h"

#include "output/RuleText.h"
#include "output/TextEscape.h"
#include "output/TextReport.h"

namespace mapanalyzer {

namespace {

std::string context(const FindingLocation &place)
{
    std::string text = " (view " + oneLine(place.viewPath);
    if (place.kind == FindingLocation::Kind::Primitive)
        text += ", object " + oneLine(place.objectId);
    if (!place.tag.empty())
        text += ", tag " + oneLine(place.tag);
    return text + ")";
}

} // namespace

void writeLines(std::ostream &out, const std::vector<MapReport> &reports)
{
    for (const MapReport &report : reports) {
        const std::vector<Finding> &findings = report.result.findings;
        for (std::size_t i = 0; i < findings.size(); ++i) {
            const Finding &finding = findings[i];
            if (!report.shows(finding.rule))
                continue;
            std::string tail;
            if (report.baselineApplied)
                tail = report.state(i) == BaselineState::New ? " (new)" : " (known)";
            tail += " [" + std::string(ruleId(finding.rule)) + "]\n";
            std::string message = oneLine(finding.message);
            if (message.empty()) // the matchers need some text before the rule id
                message = ruleText(finding.rule).shortDescription;
            if (finding.locations.empty())
                out << placeText(report.file, {}) << ": warning: " << message << tail;
            for (const FindingLocation &place : finding.locations)
                out << placeText(report.file, place.place) << ": warning: " << message << context(place) << tail;
        }
    }
}

} // namespace mapanalyzer
