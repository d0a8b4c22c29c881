#pragma once
#include "session/AnalysisSession.h"

#include <ostream>
#include <string>
#include <string_view>

namespace mapanalyzer {

class OpcSignalIndex;

// The tree one node per line, two blanks per level, then the two counters as the window labels them.
void printTextReport(std::ostream &out, const RunResult &result);
// One JSON object: counters, FixObjID state, the tree and, when `log` is given, the hidden log.
void printJsonReport(std::ostream &out, const RunResult &result, const HiddenLog *log);
// One row per signal use, grouped by signal in first-met order.
void printSignalsCsv(std::ostream &out, const OpcSignalIndex &index);
void printSignalsJson(std::ostream &out, const OpcSignalIndex &index);

// A JSON string literal; invalid UTF-8 becomes U+FFFD so the output always parses.
std::string jsonString(std::string_view text);

} // namespace mapanalyzer
