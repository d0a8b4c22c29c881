#pragma once
#include "output/MapReport.h"
#include "output/ReportStream.h"

#include <ostream>
#include <vector>

namespace mapanalyzer {

// The tree one node per line, two blanks per level, then the two counters as the window labels
// them. After a baseline, one more line per finding: "new" or "known", rule, message, places.
void writeTextReport(std::ostream &out, const MapReport &report);
// Several maps: each report headed by "==> FILE <==", a blank line between them; a map that
// could not be analysed shows its header only (its message goes to standard error).
void writeTextReports(std::ostream &out, const std::vector<MapReport> &reports);

// Counts per rule only: "rule-id: N", with ", new: N" after a baseline; rules left out are not
// listed. Several maps: headed as above.
void writeTextSummary(std::ostream &out, const std::vector<MapReport> &reports);

// The reports or summaries of a call of `maps` maps, written as they come.
std::unique_ptr<ReportStream> textReportStream(std::ostream &out, std::size_t maps, bool summary);

// "FILE:LINE:COL" of a place; an unknown line is given as 1:1, the start of the file.
std::string placeText(const std::string &file, const SourcePlace &place);

} // namespace mapanalyzer
