/*
 * Writes map reports as JSON straight to the output, without building a document first.
 * jsonReportStream picks one of two object writers, the full report or the counts, and
 * JsonReportStream adds the array brackets and separators when there are several maps. The
 * functions that take a whole vector go through the same stream, so both routes give the same
 * text. Reports are written in turn, then finish is called once to close the array.
 */
#include "output/JsonReport.h"

#include "output/StreamEscape.h"

namespace mapanalyzer {

namespace {

// One flag places the commas at all depths: entering a node sets it for that node's first child,
// and leaving a node clears it for the next sibling. For A with children B and C, A and B get no
// comma, leaving B clears the flag, and C gets one.
void writeTree(std::ostream &out, const MapReport &report)
{
    const ReportTree &tree = report.result.tree;
    out << "\"tree\": [";
    bool first = true;
    walkShownTree(
        report,
        [&](ReportTree::NodeId node, bool) {
            out << (first ? "" : ", ") << "{\"text\": " << JsonLiteral{tree.text(node)} << ", \"children\": [";
            first = true;
        },
        [&](ReportTree::NodeId, bool) {
            out << "]}";
            first = false;
        });
    out << "]";
}

void writeLocation(std::ostream &out, const FindingLocation &place)
{
    out << "{\"kind\": " << (place.kind == FindingLocation::Kind::View ? "\"view\"" : "\"primitive\"")
        << ", \"view\": " << JsonLiteral{place.viewPath} << ", \"objectId\": " << JsonLiteral{place.objectId}
        << ", \"type\": " << JsonLiteral{place.typeGuid} << ", \"typeName\": " << JsonLiteral{place.typeName}
        << ", \"tag\": " << JsonLiteral{place.tag} << ", \"x\": " << place.x << ", \"y\": " << place.y;
    // A missing width or height drops its member, while an unknown place keeps line and column as
    // null.
    if (place.width)
        out << ", \"width\": " << *place.width;
    if (place.height)
        out << ", \"height\": " << *place.height;
    if (place.place.known())
        out << ", \"line\": " << place.place.line << ", \"column\": " << place.place.column;
    else
        out << ", \"line\": null, \"column\": null";
    out << "}";
}

void writeFindings(std::ostream &out, const MapReport &report)
{
    out << "\"findings\": [";
    const std::vector<Finding> &findings = report.result.findings;
    bool first = true;
    // The loop goes by index because report.state(i) counts positions in the full findings list,
    // so passing over a hidden rule's finding must not shift them.
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const Finding &finding = findings[i];
        if (!report.shows(finding.rule))
            continue;
        // The rule id and level go between plain quotes, so both must be text that needs no JSON
        // escaping; the message goes through JsonLiteral.
        out << (first ? "\n " : ",\n ") << "{\"rule\": \"" << ruleId(finding.rule) << "\", \"level\": \""
            << levelName(finding.level) << "\", \"message\": " << JsonLiteral{finding.message};
        if (report.baselineApplied)
            out << ", \"baseline\": " << (report.state(i) == BaselineState::New ? "\"new\"" : "\"known\"");
        out << ", \"locations\": [";
        for (std::size_t l = 0; l < finding.locations.size(); ++l) {
            out << (l ? ", " : "");
            writeLocation(out, finding.locations[l]);
        }
        out << "]}";
        first = false;
    }
    out << "]";
}

// The "file" of one map among several; a map skipped or failed ends its object there. False
// when it did.
bool writeNameAndFailure(std::ostream &out, const MapReport &report)
{
    // The trailing comma expects another member to follow. On the two false paths the closing
    // brace is already written, so the caller must add nothing more.
    out << "\"file\": " << JsonLiteral{report.file} << ", ";
    if (report.skipped()) {
        out << "\"skipped\": true, \"sameAs\": " << JsonLiteral{report.sameAs} << "}";
        return false;
    }
    if (!report.result.completed()) {
        out << "\"error\": " << JsonLiteral{report.failureText()};
        // Where in the map the failure stands, when it stands somewhere.
        if (const std::optional<MapError> &failure = report.result.failure; failure && failure->details().line) {
            // A zero line never gets here, but a zero column can and is written as null.
            out << ", \"line\": " << failure->details().line << ", \"column\": ";
            if (failure->details().column)
                out << failure->details().column;
            else
                out << "null";
        }
        out << "}";
        return false;
    }
    return true;
}

void writeReportObject(std::ostream &out, const MapReport &report, bool named)
{
    const RunResult &result = report.result;
    out << "{";
    if (named && !writeNameAndFailure(out, report))
        return;
    out << "\"primitives\": " << result.primitives << ", \"unbound\": " << result.unbound.value_or(0)
        << ", \"fixObjId\": " << (result.fixObjIdEnabled ? "true" : "false") << ", ";
    writeTree(out, report);
    if (report.log) {
        out << ", \"log\": [";
        bool firstLine = true;
        for (const std::string &line : *report.log) {
            out << (firstLine ? "" : ", ") << JsonLiteral{line};
            firstLine = false;
        }
        out << "]";
    }
    out << ", ";
    writeFindings(out, report);
    out << "}";
}

void writeCounts(std::ostream &out, const MapReport &report, bool onlyNew)
{
    out << "{";
    bool first = true;
    // Goes in registry order, and a shown rule without findings still appears, with 0.
    for (const Rule *rule : report.registry())
        if (report.shows(rule)) {
            out << (first ? "" : ", ") << '"' << rule->id << "\": " << (onlyNew ? report.newCount(rule) : report.count(rule));
            first = false;
        }
    out << "}";
}

void writeSummaryObject(std::ostream &out, const MapReport &report, bool named)
{
    out << "{";
    if (named && !writeNameAndFailure(out, report))
        return;
    out << "\"counts\": ";
    writeCounts(out, report, false);
    if (report.baselineApplied) {
        out << ", \"new\": ";
        writeCounts(out, report, true);
    }
    out << "}";
}

using WriteObject = void (*)(std::ostream &out, const MapReport &report, bool named);

// One map: its object alone. Several: an array of them, each named.
class JsonReportStream final : public ReportStream {
public:
    // The number of maps is needed up front, since the first write must already know whether to
    // open an array. The stream keeps a reference to out, which must outlive it.
    JsonReportStream(std::ostream &out, std::size_t maps, WriteObject write) : out_(out), maps_(maps), write_(write) {}

    void write(const MapReport &report) override
    {
        if (maps_ == 1) {
            write_(out_, report, false);
            out_ << "\n";
            return;
        }
        // The first report opens the array and later ones follow a comma and a line break.
        out_ << (written_++ ? ",\n" : "[");
        write_(out_, report, true);
    }

    void finish() override
    {
        // With zero maps no write has opened the array, so both brackets come from here and the
        // output is an empty array.
        if (maps_ != 1)
            out_ << (written_ ? "" : "[") << "]\n";
    }

private:
    std::ostream &out_;
    std::size_t maps_;
    WriteObject write_;
    std::size_t written_ = 0;
};

void writeAll(std::ostream &out, const std::vector<MapReport> &reports, bool summary)
{
    const std::unique_ptr<ReportStream> stream = jsonReportStream(out, reports.size(), summary);
    for (const MapReport &report : reports)
        stream->write(report);
    stream->finish();
}

} // namespace

void writeJsonReports(std::ostream &out, const std::vector<MapReport> &reports) { writeAll(out, reports, false); }

void writeJsonSummary(std::ostream &out, const std::vector<MapReport> &reports) { writeAll(out, reports, true); }

std::unique_ptr<ReportStream> jsonReportStream(std::ostream &out, std::size_t maps, bool summary)
{
    return std::make_unique<JsonReportStream>(out, maps, summary ? writeSummaryObject : writeReportObject);
}

} // namespace mapanalyzer
