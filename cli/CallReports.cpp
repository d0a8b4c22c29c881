/*
 * Turns the maps' reports into output, an exit status and, when asked, a recorded baseline. The
 * constructor settles the way out: several maps get a stream that writes each report as take()
 * hands it over, while a single report waits in only_ for finish(). In take() the compared
 * baseline marks the report first, because the status, the record and the output are all drawn
 * from the marked report. finish() is called after the last take(): it ends the output, then
 * writes the baseline file, whose failure can still raise the status.
 */
#include "cli/CallReports.h"

#include "cli/BaselineMapPath.h"
#include "cli/Message.h"
#include "map/MapError.h"
#include "output/HtmlReport.h"
#include "output/JsonReport.h"
#include "output/LinesReport.h"
#include "output/SarifReport.h"
#include "output/TextReport.h"

#include <filesystem>
#include <iostream>
#include <stdexcept>

namespace mapanalyzer {

namespace {

// Serves the single map held back in only_. Only text and JSON look at the summary flag, since
// checkCombination() refuses --summary with the other formats.
void writeReports(std::ostream &out, const CommandLine &options, const std::vector<MapReport> &reports)
{
    switch (options.format) {
    case OutputFormat::Text: options.summary ? writeTextSummary(out, reports) : writeTextReports(out, reports); break;
    case OutputFormat::Json: options.summary ? writeJsonSummary(out, reports) : writeJsonReports(out, reports); break;
    case OutputFormat::Sarif: writeSarif(out, reports); break;
    case OutputFormat::Lines: writeLines(out, reports); break;
    case OutputFormat::Html: writeHtml(out, reports); break;
    }
}

// Goes to standard error, so that the report on the output stream is not mixed with it.
int fail(const std::string &file, const std::string &message)
{
    std::cerr << fileMessage("mapcheck", file, message);
    return 2;
}

} // namespace

CallReports::CallReports(const CommandLine &options, const MapInputs &inputs, const std::optional<Baseline> &baseline,
                         const std::optional<BaselineTarget> &baselineTarget, std::ostream &out)
    : options_(options), inputs_(inputs), baseline_(baseline), baselineTarget_(baselineTarget), out_(out)
{
    if (inputs.size() > 1)
        stream_ = streamFor(inputs.size());
}

std::unique_ptr<ReportStream> CallReports::streamFor(std::size_t maps)
{
    switch (options_.format) {
    case OutputFormat::Text: return textReportStream(out_, maps, options_.summary);
    case OutputFormat::Json: return jsonReportStream(out_, maps, options_.summary);
    case OutputFormat::Lines: return linesReportStream(out_);
    case OutputFormat::Html: return htmlReportStream(out_);
    case OutputFormat::Sarif: break;
    }
    // Only SARIF gets here. The folder is a member because QTemporaryDir removes it on
    // destruction, and it is declared before spool_ so that the file is closed first. Without
    // trunc, opening for both reading and writing would fail on a file that does not exist yet.
    spoolFolder_ = std::make_unique<QTemporaryDir>();
    if (spoolFolder_->isValid())
        spool_.open(std::filesystem::path(spoolFolder_->filePath(QStringLiteral("results")).toStdWString()),
                    std::ios::in | std::ios::out | std::ios::trunc | std::ios::binary);
    if (!spool_.is_open())
        throw std::runtime_error("no temporary file for the SARIF results: "
                                 + spoolFolder_->errorString().toStdString());
    // Every map of a call runs with the same rules.
    return sarifReportStream(out_, spool_, options_.registry, options_.rules().without(options_.disabled));
}

void CallReports::take(std::size_t i, MapReport report)
{
    if (baseline_)
        baseline_->apply(report, baselineMapPath(*options_.baseline, inputs_.argument(i)));
    // The worst status stays: maps giving 0, 2 and 1 end in 2.
    status_ = std::max(status_, report.exitStatus());
    if (options_.writeBaseline) {
        // A skipped map does not spoil the baseline, but one failed map clears the flag for the
        // rest of the call.
        if (report.skipped() || report.result.completed())
            recorded_.record(report, baselineMapPath(*options_.writeBaseline, inputs_.argument(i)));
        else
            allAnalysed_ = false;
    }
    // The report may be moved away here, so the status and the record are taken before.
    if (stream_)
        stream_->write(report);
    else
        only_ = std::move(report);
}

int CallReports::finish()
{
    if (stream_)
        stream_->finish();
    // One map that could not be analysed prints nothing, as it always has; but a SARIF upload
    // needs a log, which carries the failure as a notification.
    else if (only_ && (status_ < 2 || options_.format == OutputFormat::Sarif)) {
        std::vector<MapReport> reports;
        reports.push_back(std::move(*only_));
        writeReports(out_, options_, reports);
    }
    if (baselineTarget_)
        status_ = std::max(status_, writeBaseline());
    return status_;
}

// Written only when every map was analysed, so that a failure never leaves a partial record.
int CallReports::writeBaseline()
{
    const std::string &file = baselineTarget_->path();
    if (!allAnalysed_)
        return fail(file, "baseline not written: not every map could be analysed");
    if (const std::optional<std::string> why = baselineTarget_->write(recorded_.serialize()))
        return fail(file, *why);
    return 0;
}

} // namespace mapanalyzer
