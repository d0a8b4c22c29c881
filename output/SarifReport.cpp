#include "output/SarifReport.h"

#include "output/Baseline.h"
#include "output/RuleText.h"
#include "output/TextEscape.h"

#include "output/IndentedJsonWriter.h"

#include <QDir>
#include <QUrl>
#include <algorithm>
#include <array>
#include <sstream>
#include <stdexcept>

namespace mapanalyzer {

namespace {

// Every object's members are written in the order of their keys, as SARIF logs have always
// listed them.

void message(IndentedJsonWriter &json, std::string_view name, std::string_view text)
{
    // SARIF keeps both the descriptions of a rule and the message of a result in an object with a
    // "text" member, so one helper serves them all.
    json.key(name);
    json.beginObject();
    json.member("text", text);
    json.endObject();
}

// A rule's position in this array is what results() writes as ruleIndex. Both walk the registry in
// order and pass over the rules missing from shown, so a change to the filter or the order here
// must be made there too. With A, B and C registered and B left out, C is entry 1.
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

// The index points into the run's artifacts array, which run() fills in report order; the URI
// repeats the one that entry holds.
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

// Each rule's index in the log: its place among the rules shown, in the registry's order.
class RuleIndexes {
public:
    RuleIndexes(const RuleRegistry &registry, const RuleSet &shown)
    {
        for (const Rule *rule : registry)
            if (shown.contains(rule))
                listed_.push_back(rule);
    }
    int of(const Rule *rule) const
    {
        const auto at = std::find(listed_.begin(), listed_.end(), rule);
        return at == listed_.end() ? -1 : static_cast<int>(at - listed_.begin());
    }

private:
    std::vector<const Rule *> listed_;
};

// The fingerprint tells the finding from identical ones before it by their order.
void result(IndentedJsonWriter &json, const MapReport &report, std::size_t index, const std::string &fingerprint,
            int ruleIndex, int artifact, const std::string &uri)
{
    // The index counts all the report's findings, hidden ones included, because the baseline
    // states are kept by that position.
    const Finding &finding = report.result.findings[index];
    json.beginObject();
    // There is one state per finding only once a baseline was applied, so the state is not asked
    // for before. SARIF's word for a finding the baseline already holds is "unchanged".
    if (report.baselineApplied)
        json.member("baselineState", report.state(index) == BaselineState::New ? "new" : "unchanged");
    json.member("level", levelName(finding.level));
    json.key("locations");
    json.beginArray();
    for (const FindingLocation &place : finding.locations)
        location(json, place, artifact, uri);
    // A finding that involves no place still points at its map, so the locations array never stays
    // empty.
    if (finding.locations.empty())
        fileLocation(json, artifact, uri);
    json.endArray();
    // A finding without a message of its own takes the rule's short description.
    message(json, "message", finding.message.empty() ? ruleText(finding.rule).shortDescription
                                                     : std::string_view(finding.message));
    json.key("partialFingerprints");
    json.beginObject();
    // Consumers compare fingerprints under the same key, and the suffix is the version of the way
    // they are built: values computed differently need a new key, or old and new logs would be
    // matched wrongly.
    json.member("mapFinding/v1", fingerprint);
    json.endObject();
    json.member("ruleId", ruleId(finding.rule));
    json.member("ruleIndex", ruleIndex);
    json.endObject();
}

// What the log says of a map before any result: its artifact and, for a map skipped as the
// same file as another (a note) or one that could not be analysed, a notification.
struct SarifMap {
    std::string uri;
    bool skipped = false;
    bool completed = false;
    std::string message;
    unsigned long line = 0; // the failure's place, when it has one
    unsigned long column = 0;

    explicit SarifMap(const MapReport &report)
        : uri(fileUri(report.file)), skipped(report.skipped()), completed(report.result.completed()),
          message(skipped ? report.skipNote() : completed ? std::string() : report.result.error)
    {
        if (!skipped && report.result.failure) {
            line = report.result.failure->details().line;
            column = report.result.failure->details().column;
        }
    }
    bool analysed() const { return !skipped && completed; }
};

void notification(IndentedJsonWriter &json, const SarifMap &map, int artifact)
{
    json.beginObject();
    json.member("level", map.skipped ? "note" : "error");
    json.key("locations");
    json.beginArray();
    fileLocation(json, artifact, map.uri, map.line, map.column);
    json.endArray();
    message(json, "message", map.message);
    json.endObject();
}

void invocations(IndentedJsonWriter &json, const std::vector<SarifMap> &maps)
{
    json.key("invocations");
    json.beginArray();
    json.beginObject();
    json.key("executionSuccessful");
    json.boolean(std::all_of(maps.begin(), maps.end(), [](const SarifMap &m) { return m.skipped || m.completed; }));
    if (!std::all_of(maps.begin(), maps.end(), [](const SarifMap &m) { return m.analysed(); })) {
        json.key("toolExecutionNotifications");
        json.beginArray();
        for (std::size_t m = 0; m < maps.size(); ++m)
            if (!maps[m].analysed())
                notification(json, maps[m], static_cast<int>(m));
        json.endArray();
    }
    json.endObject();
    json.endArray();
}

// The results of the map at `artifact`, one per finding it shows.
void mapResults(IndentedJsonWriter &json, const MapReport &report, int artifact, const std::string &uri,
                const RuleIndexes &indexes)
{
    const std::vector<Finding> &findings = report.result.findings;
    const std::vector<std::string> fingerprints = findingFingerprints(findings);
    for (std::size_t i = 0; i < findings.size(); ++i)
        if (report.shows(findings[i].rule))
            result(json, report, i, fingerprints[i], indexes.of(findings[i].rule), artifact, uri);
}

// The log up to its one run's results, open: the run's members before them.
void logUpToResults(IndentedJsonWriter &json, const std::vector<SarifMap> &maps)
{
    json.beginObject();
    json.member("$schema", "https://json.schemastore.org/sarif-2.1.0.json");
    json.key("runs");
    json.beginArray();
    json.beginObject();
    json.key("artifacts");
    json.beginArray();
    for (const SarifMap &map : maps) {
        json.beginObject();
        json.key("location");
        json.beginObject();
        json.member("uri", map.uri);
        json.endObject();
        json.endObject();
    }
    json.endArray();
    json.member("columnKind", "unicodeCodePoints"); // columns count characters, as editors do
    invocations(json, maps);
    json.key("results");
    json.beginArray();
}

// The log after the results: the tool with the rules shown, and the end.
void logAfterResults(IndentedJsonWriter &json, const RuleRegistry &registry, const RuleSet &shown)
{
    json.endArray();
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
    json.endArray();
    json.member("version", "2.1.0");
    json.endObject();
}

// The results go to `spool` as the maps come, since the invocation before them needs every
// map's outcome; finish() writes the log around them.
class SarifReportStream final : public ReportStream {
public:
    SarifReportStream(std::ostream &out, std::iostream &spool, const RuleRegistry &registry, const RuleSet &shown)
        : out_(out), spool_(spool), registry_(registry), shown_(shown), indexes_(registry, shown)
    {
        std::ostringstream scratch; // where the results stand, whatever the maps' outcomes
        IndentedJsonWriter json(scratch);
        logUpToResults(json, {});
        resultsPlace_ = json.place();
    }

    void write(const MapReport &report) override
    {
        maps_.emplace_back(report);
        if (!maps_.back().analysed())
            return;
        IndentedJsonWriter json(spool_, resultsPlace_);
        mapResults(json, report, static_cast<int>(maps_.size() - 1), maps_.back().uri, indexes_);
        resultsPlace_ = json.place();
    }

    void finish() override
    {
        spool_.flush();
        if (spool_.bad()) // before any of the log: nothing half-written
            throw std::runtime_error("the SARIF results could not be kept in a temporary file");
        IndentedJsonWriter head(out_);
        logUpToResults(head, maps_);
        copySpool();
        IndentedJsonWriter tail(out_, resultsPlace_);
        logAfterResults(tail, registry_, shown_);
    }

private:
    void copySpool()
    {
        spool_.seekg(0);
        char piece[1 << 16];
        while (spool_.read(piece, sizeof piece) || spool_.gcount() > 0)
            out_.write(piece, spool_.gcount());
        if (spool_.bad())
            throw std::runtime_error("the SARIF results could not be kept in a temporary file");
    }

    std::ostream &out_;
    std::iostream &spool_;
    const RuleRegistry &registry_;
    RuleSet shown_;
    RuleIndexes indexes_;
    IndentedJsonWriter::Place resultsPlace_;
    std::vector<SarifMap> maps_;
};

} // namespace

std::string fileUri(const std::string &file)
{
    const QString name = QString::fromStdString(validUtf8(file));
    if (QDir::isAbsolutePath(name))
        return QUrl::fromLocalFile(QDir::cleanPath(name)).toEncoded().toStdString();
    // A relative name stays relative and is not cleaned. Its backslashes become "/", the one
    // reserved character spared from encoding, so "maps\a b.xml" gives "maps/a%20b.xml".
    QString path = name;
    path.replace('\\', '/');
    return QUrl::toPercentEncoding(path, "/").toStdString();
}

void writeSarif(std::ostream &out, const std::vector<MapReport> &reports)
{
    // Rules left out by every report are not listed.
    // Every map of a call runs with the same registry.
    const RuleRegistry &registry = reports.empty() ? RuleRegistry::builtIn() : reports.front().registry();
    RuleSet shown;
    for (const MapReport &report : reports)
        shown |= report.shownRules();
    std::vector<SarifMap> maps;
    for (const MapReport &report : reports)
        maps.emplace_back(report);
    IndentedJsonWriter json(out);
    logUpToResults(json, maps);
    const RuleIndexes indexes(registry, shown);
    for (std::size_t m = 0; m < reports.size(); ++m)
        if (maps[m].analysed())
            mapResults(json, reports[m], static_cast<int>(m), maps[m].uri, indexes);
    logAfterResults(json, registry, shown);
}

std::unique_ptr<ReportStream> sarifReportStream(std::ostream &out, std::iostream &spool, const RuleRegistry &registry,
                                                const RuleSet &shown)
{
    return std::make_unique<SarifReportStream>(out, spool, registry, shown);
}

} // namespace mapanalyzer
