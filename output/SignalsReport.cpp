#include "output/SignalsReport.h"

#include "analysis/OpcSignalIndex.h"
#include "output/TextEscape.h"

namespace mapanalyzer {

void writeSignalsCsv(std::ostream &out, const OpcSignalIndex &index)
{
    out << "signal,type,type name,view\n";
    for (const std::string &signal : index.signalNames())
        for (const TOPCSignalType &use : index.uses(signal))
            out << csvField(validUtf8(signal)) << ',' << use.FPrimGuid.toString() << ',' << csvField(use.FPrimName)
                << ',' << csvField(validUtf8(use.FVid)) << '\n';
}

void writeSignalsJson(std::ostream &out, const OpcSignalIndex &index)
{
    out << "[";
    bool first = true;
    for (const std::string &signal : index.signalNames())
        for (const TOPCSignalType &use : index.uses(signal)) {
            out << (first ? "" : ",\n ") << "{\"signal\": " << jsonString(signal) << ", \"type\": \""
                << use.FPrimGuid.toString() << "\", \"typeName\": " << jsonString(use.FPrimName)
                << ", \"view\": " << jsonString(use.FVid) << "}";
            first = false;
        }
    out << "]\n";
}

} // namespace mapanalyzer
