#include "output/SarifReport.h"

#include "output/Baseline.h"
#include "output/RuleText.h"
#include "output/TextEscape.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace mapanalyzer {

namespace {

QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QJsonObject message(std::string_view text) { return {{"text", qs(text)}}; }

QJsonArray rules(RuleSet shown)
{
    QJsonArray list;
    for (FindingRule rule : kAllRules) {
        if (!shown.test(static_cast<std::size_t>(rule)))
            continue;
        const RuleText &text = ruleText(rule);
        list.append(QJsonObject{{"id", qs(ruleId(rule))},
                                {"name", qs(text.name)},
                                {"shortDescription", message(text.shortDescription)},
                                {"fullDescription", message(text.fullDescription)},
                                {"help", message(text.help)}});
    }
    return list;
}

QJsonObject location(const FindingLocation &place, int artifact, const std::string &uri)
{
    QJsonObject physical{{"artifactLocation", QJsonObject{{"uri", qs(uri)}, {"index", artifact}}}};
    if (place.place.known()) {
        QJsonObject region{{"startLine", static_cast<qint64>(place.place.line)}};
        if (place.place.column)
            region.insert("startColumn", static_cast<qint64>(place.place.column));
        physical.insert("region", region);
    }
    std::string about = place.kind == FindingLocation::Kind::View ? "view" : "object " + place.objectId;
    if (!place.typeName.empty())
        about += ", " + place.typeName;
    if (!place.tag.empty())
        about += ", tag " + place.tag;
    return {{"physicalLocation", physical},
            {"logicalLocations", QJsonArray{QJsonObject{{"fullyQualifiedName", qs(place.viewPath)}}}},
            {"message", message(about)}};
}

// `occurrence` tells the finding from identical ones before it, which would share its fingerprint.
QJsonObject result(const MapReport &report, std::size_t index, std::size_t occurrence, int ruleIndex, int artifact,
                   const std::string &uri)
{
    const Finding &finding = report.result.findings[index];
    QJsonArray locations;
    for (const FindingLocation &place : finding.locations)
        locations.append(location(place, artifact, uri));
    if (locations.isEmpty())
        locations.append(QJsonObject{
            {"physicalLocation", QJsonObject{{"artifactLocation", QJsonObject{{"uri", qs(uri)}, {"index", artifact}}}}}});
    const std::string text = finding.message.empty() ? std::string(ruleText(finding.rule).shortDescription)
                                                     : finding.message;
    QJsonObject out{{"ruleId", qs(ruleId(finding.rule))},
                    {"ruleIndex", ruleIndex},
                    {"level", qs(levelName(finding.level))},
                    {"message", message(text)},
                    {"locations", locations},
                    {"partialFingerprints", QJsonObject{{"mapFinding/v1", qs(findingFingerprint(finding, occurrence))}}}};
    if (report.baselineApplied)
        out.insert("baselineState", report.state(index) == BaselineState::New ? "new" : "unchanged");
    return out;
}

// A map skipped as the same file as another (a note), or one that could not be analysed.
QJsonObject notification(const MapReport &report, int artifact, const std::string &uri)
{
    const QJsonObject place{
        {"physicalLocation", QJsonObject{{"artifactLocation", QJsonObject{{"uri", qs(uri)}, {"index", artifact}}}}}};
    return {{"level", report.skipped() ? "note" : "error"},
            {"message", message(validUtf8(report.skipped() ? report.skipNote() : report.result.error))},
            {"locations", QJsonArray{place}}};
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
    // Rules left out by every report are not listed; rule indexes follow the listed order.
    RuleSet shown;
    for (const MapReport &report : reports)
        shown |= ~report.disabled;
    std::array<int, kFindingRuleCount> ruleIndex{};
    for (std::size_t r = 0, next = 0; r < kFindingRuleCount; ++r)
        ruleIndex[r] = shown.test(r) ? static_cast<int>(next++) : -1;

    QJsonArray artifacts;
    QJsonArray results;
    QJsonArray notifications;
    bool allCompleted = true;
    for (std::size_t m = 0; m < reports.size(); ++m) {
        const MapReport &report = reports[m];
        const std::string uri = fileUri(report.file);
        const int artifact = static_cast<int>(m);
        artifacts.append(QJsonObject{{"location", QJsonObject{{"uri", qs(uri)}}}});
        if (report.skipped() || !report.result.completed()) {
            allCompleted = allCompleted && report.skipped();
            notifications.append(notification(report, artifact, uri));
            continue;
        }
        const std::vector<Finding> &findings = report.result.findings;
        const std::vector<std::size_t> occurrences = findingOccurrences(findings);
        for (std::size_t i = 0; i < findings.size(); ++i)
            if (report.shows(findings[i].rule))
                results.append(result(report, i, occurrences[i], ruleIndex[static_cast<std::size_t>(findings[i].rule)],
                                      artifact, uri));
    }

    QJsonObject invocation{{"executionSuccessful", allCompleted}};
    if (!notifications.isEmpty())
        invocation.insert("toolExecutionNotifications", notifications);
    const QJsonObject driver{{"name", "mapcheck"},
                             {"version", qs(toolVersion())},
                             {"rules", rules(shown)}};
    // Columns count characters, as editors do.
    const QJsonObject run{{"tool", QJsonObject{{"driver", driver}}},
                          {"columnKind", "unicodeCodePoints"},
                          {"invocations", QJsonArray{invocation}},
                          {"artifacts", artifacts},
                          {"results", results}};
    const QJsonObject log{{"$schema", "https://json.schemastore.org/sarif-2.1.0.json"},
                          {"version", "2.1.0"},
                          {"runs", QJsonArray{run}}};
    out << QJsonDocument(log).toJson(QJsonDocument::Indented).toStdString();
}

} // namespace mapanalyzer
