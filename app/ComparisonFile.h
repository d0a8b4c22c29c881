#pragma once
#include "ReportFile.h"

#include <QString>

#include <string>
#include <vector>

namespace mapanalyzer {

struct MapComparison;

// A comparison saved as `mapcheck diff` writes it: text, JSON or HTML, by the same writers.
const std::vector<ReportFileType> &comparisonFileTypes();
// The name's own type wins over the dialog's entry, as for a report.
ReportFileFormat comparisonFileFormatFor(const QString &path, const QString &filter);
// Replaces the file as one step, so a failure leaves any earlier file whole; throws MapError,
// or SaveOverMap when the file is one of `maps`.
void saveComparisonFile(const QString &path, const MapComparison &comparison, const std::string &oldFile,
                        const std::string &newFile, ReportFileFormat format, const OpenMaps &maps = {});

} // namespace mapanalyzer
