#include "ReportFile.h"

#include "map/AtomicFile.h"
#include "output/HtmlReport.h"
#include "output/JsonReport.h"
#include "output/SarifReport.h"
#include "output/TextReport.h"

#include <QFileInfo>

#include <sstream>
#include <utility>

namespace mapanalyzer {

using mapanalyzer::MapReport;

namespace {

struct WriteStopped {};

// Breaks the writers off at their next write once a stop is asked for, so that a cancelled
// save of a large report does not format it to the end for nothing.
class StoppableBuffer : public std::stringbuf {
public:
    explicit StoppableBuffer(std::stop_token stop) : stop_(std::move(stop)) {}

protected:
    // Takes runs of characters; overflow() takes a single one when the buffer is full. A single
    // character that still fits passes without a check.
    std::streamsize xsputn(const char *s, std::streamsize n) override
    {
        check();
        return std::stringbuf::xsputn(s, n);
    }
    int_type overflow(int_type c) override
    {
        check();
        return std::stringbuf::overflow(c);
    }

private:
    void check() const
    {
        if (stop_.stop_requested())
            throw WriteStopped{};
    }

    std::stop_token stop_;
};

} // namespace

const std::vector<ReportFileType> &reportFileTypes()
{
    // The first entry is also the fallback for an unknown filter. The list is static, so
    // references into it stay valid.
    static const std::vector<ReportFileType> types = {
        {ReportFileFormat::Text, QStringLiteral("Текст (*.txt)"), QStringLiteral("txt")},
        {ReportFileFormat::Json, QStringLiteral("JSON (*.json)"), QStringLiteral("json")},
        {ReportFileFormat::Html, QStringLiteral("Страница HTML (*.html)"), QStringLiteral("html")},
        {ReportFileFormat::Sarif, QStringLiteral("SARIF (*.sarif)"), QStringLiteral("sarif")},
    };
    return types;
}

const ReportFileType &reportFileTypeOf(const QString &filter)
{
    for (const ReportFileType &type : reportFileTypes())
        if (type.filter == filter)
            return type;
    return reportFileTypes().front();
}

ReportFileFormat reportFileFormatFor(const QString &path, const QString &filter)
{
    // The typed suffix wins: "a.JSON" under the text filter is saved as JSON, while "a.dat" or a
    // bare "a" follows the filter.
    const QString suffix = QFileInfo(path).suffix();
    for (const ReportFileType &type : reportFileTypes())
        if (suffix.compare(type.suffix, Qt::CaseInsensitive) == 0)
            return type.format;
    return reportFileTypeOf(filter).format;
}

QString suggestedReportName(const QString &mapPath, const QDate &date)
{
    // Dots of the map's name would read as a file type the dialog then keeps.
    QString base = QFileInfo(mapPath).completeBaseName().replace(QLatin1Char('.'), QLatin1Char('_'));
    if (base.isEmpty())
        base = QStringLiteral("report");
    // completeBaseName() drops only the last suffix, so "plant.v2.map" gives "plant_v2_" and the
    // ISO date.
    return base + QLatin1Char('_') + date.toString(Qt::ISODate);
}

std::optional<QByteArray> reportFileBytes(MapReport report, ReportFileFormat format, std::stop_token stop)
{
    StoppableBuffer buffer(std::move(stop));
    std::ostream out(&buffer);
    // Without this the stream would swallow the exception, set badbit and let the writers run on.
    // With it the original WriteStopped is rethrown, and other exceptions pass on to the caller.
    out.exceptions(std::ios::badbit); // the stop leaves the writers as an exception
    std::vector<MapReport> reports;
    reports.push_back(std::move(report));
    try {
        switch (format) {
        case ReportFileFormat::Text: mapanalyzer::writeTextReports(out, reports); break;
        case ReportFileFormat::Json: mapanalyzer::writeJsonReports(out, reports); break;
        case ReportFileFormat::Html: mapanalyzer::writeHtml(out, reports); break;
        case ReportFileFormat::Sarif: mapanalyzer::writeSarif(out, reports); break;
        }
    } catch (const WriteStopped &) {
        return std::nullopt;
    }
    reports.clear(); // the report's memory goes before the bytes are copied
    // Called on an rvalue, str() hands over the buffer's text instead of copying it.
    const std::string bytes = std::move(buffer).str();
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

bool saveReportFile(const QString &path, MapReport report, ReportFileFormat format, std::stop_token stop,
                    const OpenMaps &maps)
{
    const std::optional<QByteArray> bytes = reportFileBytes(std::move(report), format, stop);
    if (!bytes || stop.stop_requested())
        return false;
    if (maps.contains(path)) // looked at again: the name may have become a link to a map meanwhile
        throw SaveOverMap();
    mapanalyzer::writeFileAtomically(path, *bytes);
    return true;
}

} // namespace mapanalyzer
