#pragma once
#include <ostream>

namespace mapanalyzer {

class OpcSignalIndex;

// One row per signal use (signal, type GUID, type name, view), grouped by signal in first-met order.
void writeSignalsCsv(std::ostream &out, const OpcSignalIndex &index);
void writeSignalsJson(std::ostream &out, const OpcSignalIndex &index);

} // namespace mapanalyzer
