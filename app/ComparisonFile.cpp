/*
 * Picks the format for a saved comparison and writes it. The format is settled from the path or
 * the dialog's filter, out of the report types less one; the save then renders the whole text in
 * memory and hands the bytes over in a single write.
 */
#include "ComparisonFile.h"

#include "map/AtomicFile.h"
#include "output/DiffHtmlReport.h"
#include "output/DiffJsonReport.h"
#include "output/DiffTextReport.h"

#include <QFileInfo>

#include <sstream>

namespace mapanalyzer {

const std::vector<ReportFileType> &comparisonFileTypes()
{
    // Built on the first call and kept, so the returned reference stays valid for the program's
    // life.
    static const std::vector<ReportFileType> types = [] {
        std::vector<ReportFileType> chosen;
        for (const ReportFileType &type : reportFileTypes())
            if (type.format != ReportFileFormat::Sarif) // SARIF is for findings, not for changes
                chosen.push_back(type);
        return chosen;
    }();
    return types;
}

ReportFileFormat comparisonFileFormatFor(const QString &path, const QString &filter)
{
    // Only the part after the last dot counts, in either case: "a.v2.HTML" gives "HTML" and
    // matches a type whose suffix is "html".
    const QString suffix = QFileInfo(path).suffix();
    for (const ReportFileType &type : comparisonFileTypes())
        if (suffix.compare(type.suffix, Qt::CaseInsensitive) == 0)
            return type.format;
    // Reached when the name has no suffix or one not in the list, such as "sarif", which was left
    // out above.
    for (const ReportFileType &type : comparisonFileTypes())
        if (type.filter == filter)
            return type.format;
    return comparisonFileTypes().front().format;
}

void saveComparisonFile(const QString &path, const MapComparison &comparison, const std::string &oldFile,
                        const std::string &newFile, ReportFileFormat format, const OpenMaps &maps)
{
    // Checked before anything is rendered or written, so a refused save leaves the map untouched.
    if (maps.contains(path))
        throw SaveOverMap();
    std::ostringstream out;
    switch (format) {
    case ReportFileFormat::Json: writeDiffJson(out, comparison, oldFile, newFile); break;
    case ReportFileFormat::Html: writeDiffHtml(out, comparison, oldFile, newFile); break;
    // Text is also the fallback for a format with no case of its own, Sarif included.
    default: writeDiffText(out, comparison, oldFile, newFile); break;
    }
    const std::string bytes = std::move(out).str();
    writeFileAtomically(path, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

} // namespace mapanalyzer
