#pragma once
#include <memory>
#include <streambuf>

namespace mapanalyzer {

// Standard output and error as part of the run's result: output that could not be written
// (a full disk, a closed stream) fails the run instead of passing for a report.
class StandardStreams {
public:
    // Make it first, before any file is opened: a closed standard stream is then held by a
    // descriptor that refuses writes, so that no file the run opens takes its number and
    // receives the report. std::cout writes through a buffer that keeps the first failure.
    // A pipe closed early or a file size limit then fails the write instead of ending the
    // process by a signal, so that every failed write is told and gives 2.
    StandardStreams();
    ~StandardStreams();
    StandardStreams(const StandardStreams &) = delete;
    StandardStreams &operator=(const StandardStreams &) = delete;

    // Flushes both streams. When a write to either failed, says so on standard error (if it
    // still takes it) and gives 2; otherwise gives `status`.
    int finish(int status);

private:
    class OutputBuffer;
    std::unique_ptr<OutputBuffer> output_;
    std::streambuf *previous_ = nullptr;
    bool outputClosed_ = false;
};

} // namespace mapanalyzer
