#pragma once
#include "output/MapReport.h"

#include <ostream>
#include <vector>

namespace mapanalyzer {

// A SARIF 2.1.0 log with one run holding every map's results: the rules shown, one artifact
// per map, one result per finding with each place it involves as a location (file URI, line
// and column of the start tag, the view path as logical location), a fingerprint that only
// what the finding involves determines, and the baseline state once a baseline was applied.
// A map that could not be analysed becomes an error notification of the invocation.
void writeSarif(std::ostream &out, const std::vector<MapReport> &reports);

// A file name as a URI reference: absolute names as file URIs, relative ones percent-encoded
// with "/" between folders.
std::string fileUri(const std::string &file);

} // namespace mapanalyzer
