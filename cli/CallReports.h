#pragma once
#include "cli/BaselineTarget.h"
#include "cli/CommandLine.h"
#include "cli/MapInputs.h"
#include "output/Baseline.h"
#include "output/ReportStream.h"

#include <QTemporaryDir>

#include <fstream>
#include <memory>
#include <optional>
#include <ostream>

namespace mapanalyzer {

// What a call makes of its maps' reports as each comes, in argument order: the baseline's
// marks, the exit status, what --write-baseline records, and the output, written map by map
// so that a report goes as soon as it is written. One map alone is written at the end, as it
// always was (nothing when it failed, but a SARIF log).
class CallReports {
public:
    // Throws std::runtime_error when SARIF's results cannot be given a temporary file.
    CallReports(const CommandLine &options, const MapInputs &inputs, const std::optional<Baseline> &baseline,
                const std::optional<BaselineTarget> &baselineTarget, std::ostream &out);

    // The report of the map at `i`; they come in order.
    void take(std::size_t i, MapReport report);
    // After the last map: the end of the output, then the baseline file. Gives the exit status.
    int finish();

private:
    std::unique_ptr<ReportStream> streamFor(std::size_t maps);
    int writeBaseline();

    const CommandLine &options_;
    const MapInputs &inputs_;
    const std::optional<Baseline> &baseline_;
    const std::optional<BaselineTarget> &baselineTarget_;
    std::ostream &out_;
    std::unique_ptr<QTemporaryDir> spoolFolder_;
    std::fstream spool_;
    std::unique_ptr<ReportStream> stream_; // several maps
    std::optional<MapReport> only_;        // one map
    Baseline recorded_;
    bool allAnalysed_ = true;
    int status_ = 0;
};

} // namespace mapanalyzer
