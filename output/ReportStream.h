#pragma once
#include "output/MapReport.h"

#include <memory>

namespace mapanalyzer {

// The reports of one call written map by map, in the order given, as each is ready, with the
// bytes the writers of all the call's reports at once give: what wraps every map (the JSON
// array, the HTML page, the SARIF log) opens before the first and closes after the last. A
// report may go once write() returns, so that a call holds the runs of the maps still to be
// written, not those of every map.
class ReportStream {
public:
    virtual ~ReportStream() = default;
    virtual void write(const MapReport &report) = 0;
    // After the last map.
    virtual void finish() = 0;
};

} // namespace mapanalyzer
