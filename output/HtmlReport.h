#pragma once
#include "output/MapReport.h"

#include <ostream>
#include <vector>

namespace mapanalyzer {

// One self-contained HTML page (inline style and script, no outside references) with a
// section per map: the counts per rule, the two counters, the report tree, and a findings
// table, one row per place, sortable by any column and filterable by rule and view.
void writeHtml(std::ostream &out, const std::vector<MapReport> &reports);

} // namespace mapanalyzer
