#include "output/SarifReport.h"

#include "output/Baseline.h"
#include "output/RuleText.h"
#include "output/TextEscape.h"

#include "output/IndentedJsonWriter.h"

#include <QDir>
#include <QUrl>
#include <algorithm>
#include <array>

namespace mapanalyzer {

namespace {

// Every object's members are written in the order of their keys, as SARIF logs have always
// listed them.

void message(IndentedJsonWriter &json, std::string_view name, std::string_view text)
{
    json.key(name);
    json.beginObject();
    json.member("text", text);
    json.endObject();
}

void rules(IndentedJsonWriter &json, const RuleRegistry &registry, const RuleSet &shown)
{
    json.key("rules");
    json.beginArray();
    for (const Rule *rule : registry) {
        if (!shown.contains(rule))
            continue;
        const RuleText &text = ruleText(rule);
        json.beginObject();
        message(json, "fullDescription", text.fullDescription);
        message(json, "help", text.help);
        json.member("id", ruleId(rule));
        json.member("name", text.name);
        message(json, "shortDescription", text.shortDescription);
        json.endObject();
    }
    json.endArray();
}

void artifactLocation(IndentedJsonWriter &json, int artifact, const std::string &uri)
{
    json.key("artifactLocation");
    json.beginObject();
    json.member("index", artifact);
    json.member("uri", uri);
    json.endObject();
}

// The line and column, when the line is known.
void region(IndentedJsonWriter &json, unsigned long line, unsigned long column)
{
    if (line == 0)
        return;
    json.key("region");
    json.beginObject();
    if (column)
        json.member("startColumn", static_cast<std::int64_t>(column));
    json.member("startLine", static_cast<std::int64_t>(line));
    json.endObject();
}

// A location that names the map, and the place in it when one is given.
void fileLocation(IndentedJsonWriter &json, int artifact, const std::string &uri, unsigned long line = 0,
                  unsigned long column = 0)
{
    json.beginObject();
    json.key("physicalLocation");
    json.beginObject();
    artifactLocation(json, artifact, uri);
    region(json, line, column);
    json.endObject();
    json.endObject();
}

void location(IndentedJsonWriter &json, const FindingLocation &place, int artifact, const std::string &uri)
{
    json.beginObject();
    json.key("logicalLocations");
    json.beginArray();
    json.beginObject();
    json.member("fullyQualifiedName", place.viewPath);
    json.endObject();
    json.endArray();

    const bool view = place.kind == FindingLocation::Kind::View;
    json.key("message");
    json.beginObject();
    json.key("text");
    json.string({view ? "view" : "object ", view ? "" : std::string_view(place.objectId),
                 place.typeName.empty() ? "" : ", ", place.typeName, place.tag.empty() ? "" : ", tag ", place.tag});
    json.endObject();

    json.key("physicalLocation");
    json.beginObject();
    artifactLocation(json, artifact, uri);
    if (place.place.known())
        region(json, place.place.line, place.place.column);
    json.endObject();
    json.endObject();
}

// The fingerprint tells the finding from identical ones before it by their order.
void result(IndentedJsonWriter &json, const MapReport &report, std::size_t index, const std::string &fingerprint,
            int ruleIndex, int artifact, const std::string &uri)
{
    const Finding &finding = report.result.findings[index];
    json.beginObject();
    if (report.baselineApplied)
        json.member("baselineState", report.state(index) == BaselineState::New ? "new" : "unchanged");
    json.member("level", levelName(finding.level));
    json.key("locations");
    json.beginArray();
    for (const FindingLocation &place : finding.locations)
        location(json, place, artifact, uri);
    if (finding.locations.empty())
        fileLocation(json, artifact, uri);
    json.endArray();
    message(json, "message", finding.message.empty() ? ruleText(finding.rule).shortDescription
                                                     : std::string_view(finding.message));
    json.key("partialFingerprints");
    json.beginObject();
    json.member("mapFinding/v1", fingerprint);
    json.endObject();
    json.member("ruleId", ruleId(finding.rule));
    json.member("ruleIndex", ruleIndex);
    json.endObject();
}

// A map skipped as the same file as another (a note), or one that could not be analysed, with
// the place of its failure when it has one.
void notification(IndentedJsonWriter &json, const MapReport &report, int artifact, const std::string &uri)
{
    json.beginObject();
    json.member("level", report.skipped() ? "note" : "error");
    json.key("locations");
    json.beginArray();
    const std::optional<MapError> &failure = report.result.failure;
    if (!report.skipped() && failure)
        fileLocation(json, artifact, uri, failure->details().line, failure->details().column);
    else
        fileLocation(json, artifact, uri);
    json.endArray();
    message(json, "message", report.skipped() ? report.skipNote() : report.result.error);
    json.endObject();
}

bool analysed(const MapReport &report) { return !report.skipped() && report.result.completed(); }

void invocations(IndentedJsonWriter &json, const std::vector<MapReport> &reports, const std::vector<std::string> &uris)
{
    json.key("invocations");
    json.beginArray();
    json.beginObject();
    json.key("executionSuccessful");
    json.boolean(std::all_of(reports.begin(), reports.end(),
                             [](const MapReport &r) { return r.skipped() || r.result.completed(); }));
    if (!std::all_of(reports.begin(), reports.end(), analysed)) {
        json.key("toolExecutionNotifications");
        json.beginArray();
        for (std::size_t m = 0; m < reports.size(); ++m)
            if (!analysed(reports[m]))
                notification(json, reports[m], static_cast<int>(m), uris[m]);
        json.endArray();
    }
    json.endObject();
    json.endArray();
}

void results(IndentedJsonWriter &json, const std::vector<MapReport> &reports, const std::vector<std::string> &uris,
             const RuleRegistry &registry, const RuleSet &shown)
{
    // Rule indexes follow the listed order.
    std::vector<std::pair<const Rule *, int>> ruleIndex;
    for (const Rule *rule : registry)
        if (shown.contains(rule))
            ruleIndex.emplace_back(rule, static_cast<int>(ruleIndex.size()));
    const auto indexOf = [&ruleIndex](const Rule *rule) {
        for (const auto &[listed, index] : ruleIndex)
            if (listed == rule)
                return index;
        return -1;
    };
    json.key("results");
    json.beginArray();
    for (std::size_t m = 0; m < reports.size(); ++m) {
        const MapReport &report = reports[m];
        if (!analysed(report))
            continue;
        const std::vector<Finding> &findings = report.result.findings;
        const std::vector<std::string> fingerprints = findingFingerprints(findings);
        for (std::size_t i = 0; i < findings.size(); ++i)
            if (report.shows(findings[i].rule))
                result(json, report, i, fingerprints[i], indexOf(findings[i].rule),
                       static_cast<int>(m), uris[m]);
    }
    json.endArray();
}

void run(IndentedJsonWriter &json, const std::vector<MapReport> &reports)
{
    // Rules left out by every report are not listed.
    // Every map of a call runs with the same registry.
    const RuleRegistry &registry = reports.empty() ? RuleRegistry::builtIn() : reports.front().registry();
    RuleSet shown;
    for (const MapReport &report : reports)
        shown |= report.shownRules();
    std::vector<std::string> uris;
    for (const MapReport &report : reports)
        uris.push_back(fileUri(report.file));

    json.beginObject();
    json.key("artifacts");
    json.beginArray();
    for (const std::string &uri : uris) {
        json.beginObject();
        json.key("location");
        json.beginObject();
        json.member("uri", uri);
        json.endObject();
        json.endObject();
    }
    json.endArray();
    json.member("columnKind", "unicodeCodePoints"); // columns count characters, as editors do
    invocations(json, reports, uris);
    results(json, reports, uris, registry, shown);
    json.key("tool");
    json.beginObject();
    json.key("driver");
    json.beginObject();
    json.member("name", "mapcheck");
    rules(json, registry, shown);
    json.member("version", toolVersion());
    json.endObject();
    json.endObject();
    json.endObject();
}

} // namespace

std::string fileUri(const std::string &file)
{
    const QString name = QString::fromStdString(validUtf8(file));
    if (QDir::isAbsolutePath(name))
        return QUrl::fromLocalFile(QDir::cleanPath(name)).toEncoded().toStdString();
    QString path = name;
    path.replace('\\', '/');
    return QUrl::toPercentEncoding(path, "/").toStdString();
}

void writeSarif(std::ostream &out, const std::vector<MapReport> &reports)
{
    IndentedJsonWriter json(out);
    json.beginObject();
    json.member("$schema", "https://json.schemastore.org/sarif-2.1.0.json");
    json.key("runs");
    json.beginArray();
    run(json, reports);
    json.endArray();
    json.member("version", "2.1.0");
    json.endObject();
}

} // namespace mapanalyzer
