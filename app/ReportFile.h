#pragma once
#include "OpenMaps.h"
#include "output/MapReport.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <optional>
#include <stop_token>
#include <vector>

namespace mapanalyzer {

// A run's report saved to a file in one of the command-line tool's formats, by the same writers,
// so that the window's file and the tool's output never differ.
enum class ReportFileFormat { Text, Json, Html, Sarif };

struct ReportFileType {
    ReportFileFormat format;
    QString filter; // the save dialog's entry, e.g. "JSON (*.json)"
    QString suffix; // without the dot
};

const std::vector<ReportFileType> &reportFileTypes();
// The type whose dialog entry this is; the first (text) for an unknown one.
const ReportFileType &reportFileTypeOf(const QString &filter);
// The name's own type (.txt, .json, .html, .sarif in any letter case) wins over the dialog's
// entry: "report.json" is JSON whichever entry was selected.
ReportFileFormat reportFileFormatFor(const QString &path, const QString &filter);
// The name a save dialog offers for the report of this map, without a type: "map_2026-12-16".
QString suggestedReportName(const QString &mapPath, const QDate &date);

// Empty when `stop` was asked for before the report was written out.
std::optional<QByteArray> reportFileBytes(mapanalyzer::MapReport report, ReportFileFormat format,
                                          std::stop_token stop = {});
// Replaces the file as one step, so a failure leaves any earlier file whole; throws MapError,
// or SaveOverMap when the file is one of `maps` as it is about to be written. A stop before
// the file is written leaves it untouched and returns false.
bool saveReportFile(const QString &path, mapanalyzer::MapReport report, ReportFileFormat format,
                    std::stop_token stop = {}, const OpenMaps &maps = {});

} // namespace mapanalyzer
