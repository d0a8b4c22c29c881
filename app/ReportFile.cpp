#include "ReportFile.h"

#include "map/AtomicFile.h"
#include "output/HtmlReport.h"
#include "output/JsonReport.h"
#include "output/SarifReport.h"
#include "output/TextReport.h"

#include <sstream>
#include <utility>

using mapanalyzer::MapReport;

const std::vector<ReportFileType> &ReportFileTypes()
{
    static const std::vector<ReportFileType> types = {
        {ReportFileFormat::Text, QStringLiteral("Текст (*.txt)"), QStringLiteral("txt")},
        {ReportFileFormat::Json, QStringLiteral("JSON (*.json)"), QStringLiteral("json")},
        {ReportFileFormat::Html, QStringLiteral("Страница HTML (*.html)"), QStringLiteral("html")},
        {ReportFileFormat::Sarif, QStringLiteral("SARIF (*.sarif)"), QStringLiteral("sarif")},
    };
    return types;
}

const ReportFileType &ReportFileTypeOf(const QString &filter)
{
    for (const ReportFileType &type : ReportFileTypes())
        if (type.filter == filter)
            return type;
    return ReportFileTypes().front();
}

QByteArray ReportFileBytes(MapReport report, ReportFileFormat format)
{
    std::ostringstream out;
    std::vector<MapReport> reports;
    reports.push_back(std::move(report));
    switch (format) {
    case ReportFileFormat::Text: mapanalyzer::writeTextReports(out, reports); break;
    case ReportFileFormat::Json: mapanalyzer::writeJsonReports(out, reports); break;
    case ReportFileFormat::Html: mapanalyzer::writeHtml(out, reports); break;
    case ReportFileFormat::Sarif: mapanalyzer::writeSarif(out, reports); break;
    }
    const std::string bytes = out.str();
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

void SaveReportFile(const QString &path, MapReport report, ReportFileFormat format)
{
    mapanalyzer::writeFileAtomically(path, ReportFileBytes(std::move(report), format));
}
