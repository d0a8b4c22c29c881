#pragma once
#include "output/MapReport.h"
#include "output/ReportStream.h"

#include <ostream>
#include <vector>

namespace mapanalyzer {

// One self-contained HTML page in Russian (inline style and script, no outside references) with
// a section per map: the file and time of the run, the counts per rule, the two counters, the
// report tree and a findings table, one row per place. Rows and tree are data the page renders a
// page or a branch at a time, sorted and filtered over all rows; written as produced.
void writeHtml(std::ostream &out, const std::vector<MapReport> &reports);
// The same page, written as the reports come.
std::unique_ptr<ReportStream> htmlReportStream(std::ostream &out);

} // namespace mapanalyzer
