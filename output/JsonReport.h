#pragma once
#include "output/MapReport.h"
#include "output/ReportStream.h"

#include <ostream>
#include <vector>

namespace mapanalyzer {

// One map: one JSON object {"primitives", "unbound", "fixObjId", "tree", ["log",] "findings"}.
// Several maps: an array of such objects, each led by "file"; a map that could not be
// analysed is {"file": F, "error": MESSAGE}.
void writeJsonReports(std::ostream &out, const std::vector<MapReport> &reports);

// Counts per rule only: {"counts": {"rule-id": N, ...}} and, after a baseline, "new" alike;
// several maps as above.
void writeJsonSummary(std::ostream &out, const std::vector<MapReport> &reports);

// The reports or summaries of a call of `maps` maps, written as they come.
std::unique_ptr<ReportStream> jsonReportStream(std::ostream &out, std::size_t maps, bool summary);

} // namespace mapanalyzer
