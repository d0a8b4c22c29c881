#pragma once
#include "output/MapReport.h"
#include "output/ReportStream.h"

#include <iosfwd>

#include <ostream>
#include <vector>

namespace mapanalyzer {

// A SARIF 2.1.0 log with one run holding every map's results: the rules shown, one artifact
// per map, one result per finding with each place it involves as a location (file URI, line
// and column of the start tag, the view path as logical location), a fingerprint that only
// what the finding involves determines, and the baseline state once a baseline was applied.
// A map that could not be analysed becomes an error notification of the invocation.
void writeSarif(std::ostream &out, const std::vector<MapReport> &reports);
// The same log, written as the reports come, for a call whose every map shows `shown`: the
// results wait in `spool` (an empty stream to write and read back) until the last map, since
// the invocation before them tells every map's outcome; only the maps' outcomes stay in
// memory. finish() throws std::runtime_error when the spool failed.
std::unique_ptr<ReportStream> sarifReportStream(std::ostream &out, std::iostream &spool, const RuleRegistry &registry,
                                                const RuleSet &shown);

// A file name as a URI reference: absolute names as file URIs, relative ones percent-encoded
// with "/" between folders.
std::string fileUri(const std::string &file);

} // namespace mapanalyzer
