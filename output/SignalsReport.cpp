/*
 * Lists the uses of the indexed signals as CSV rows or as a JSON array, both in the order
 * signalNames() and uses() give, with the signal's name repeated for each use.
 */
#include "output/SignalsReport.h"

#include "analysis/OpcSignalIndex.h"
#include "output/StreamEscape.h"
#include "output/TextEscape.h"

namespace mapanalyzer {

void writeSignalsCsv(std::ostream &out, const OpcSignalIndex &index)
{
    out << "signal,type,type name,view\n";
    // csvField only quotes and leaves invalid bytes alone, so signal and view are repaired first.
    for (const std::string &signal : index.signalNames())
        for (const SignalUse &use : index.uses(signal))
            out << csvField(validUtf8(signal)) << ',' << use.type.toString() << ',' << csvField(use.typeName)
                << ',' << csvField(validUtf8(use.view)) << '\n';
}

void writeSignalsJson(std::ostream &out, const OpcSignalIndex &index)
{
    out << "[";
    bool first = true;
    for (const std::string &signal : index.signalNames())
        for (const SignalUse &use : index.uses(signal)) {
            // The separator precedes every entry but the first, so no comma trails; without any
            // uses the output is "[]".
            out << (first ? "" : ",\n ") << "{\"signal\": " << JsonLiteral{signal} << ", \"type\": \""
                << use.type.toString() << "\", \"typeName\": " << JsonLiteral{use.typeName}
                << ", \"view\": " << JsonLiteral{use.view} << "}";
            first = false;
        }
    out << "]\n";
}

} // namespace mapanalyzer
