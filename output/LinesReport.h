#pragma once
#include "output/MapReport.h"
#include "output/ReportStream.h"

#include <ostream>
#include <vector>

namespace mapanalyzer {

// One line per primitive or view a finding involves, as editors' problem matchers read them:
// "FILE:LINE:COL: warning: MESSAGE (view V, object ID, tag T) [rule-id]" (no object for a view, no tag when
// it has none). The word is always
// "warning", whatever the finding's level, since that is the form the matchers expect. A place
// without a known line is given as 1:1; a finding without places gives one such line. After a
// baseline "(new)" or "(known)" precedes the rule id.
void writeLines(std::ostream &out, const std::vector<MapReport> &reports);
// The same, written as the reports come.
std::unique_ptr<ReportStream> linesReportStream(std::ostream &out);

} // namespace mapanalyzer
