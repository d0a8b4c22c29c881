// Times a bare XML parse and the engine's full run on the same generated map.
//
// The peak_rss counter is the process's peak resident size during the timed runs: the peak is
// reset before each benchmark where Linux allows it (/proc/self/clear_refs), otherwise it is
// the peak of the whole process so far. Run one size per process (--benchmark_filter) for a
// figure that nothing else has touched.
#include "mapgen/MapGenerator.h"
#ifdef MAPBENCH_ENGINE
#include "session/AnalysisSession.h"
#include "map/ConformingXmlReader.h"

#include <QFile>
#endif

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <vector>
#include <map>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kSeed = 20240601;
constexpr int kPrimitivesPerView = 50;

// Generated maps, one per size, in a folder of this process that goes away at exit.
class MapFolder {
public:
    MapFolder() : dir_(fs::temp_directory_path() / ("mapbench-" + std::to_string(::getpid())))
    {
        fs::create_directories(dir_);
    }
    ~MapFolder()
    {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    MapFolder(const MapFolder &) = delete;
    MapFolder &operator=(const MapFolder &) = delete;

    // With `faulty`, one primitive in a hundred has a faulty view reference: a run repairs it.
    const std::string &map(int primitives, bool faulty = false)
    {
        const int key = faulty ? -primitives : primitives;
        auto found = maps_.find(key);
        if (found == maps_.end())
            found = maps_.emplace(key, generate(primitives, faulty)).first;
        return found->second;
    }

    const fs::path &dir() const { return dir_; }

private:
    std::string generate(int primitives, bool faulty) const
    {
        mapanalyzer::mapgen::MapGenParams params;
        params.seed = kSeed;
        params.primitives = primitives;
        params.views = std::max(1, primitives / kPrimitivesPerView);
        params.scripts = primitives / 100;
        params.badAttached = faulty ? 0.01 : 0.0;
        const fs::path path = dir_ / ("map_" + std::to_string(primitives) + (faulty ? "_faulty" : "") + ".conf");
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        mapanalyzer::mapgen::writeMap(params, [&out](std::string_view piece) {
            out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        });
        out.close();
        if (!out)
            throw std::runtime_error("mapbench: cannot write " + path.string());
        return path.string();
    }

    fs::path dir_;
    std::map<int, std::string> maps_;
};

MapFolder &maps()
{
    static MapFolder folder;
    return folder;
}

void resetPeakRss()
{
    // Memory freed by the last measurement but kept by the allocator would count as this one's.
    malloc_trim(0);
    std::ofstream clearRefs("/proc/self/clear_refs");
    clearRefs << "5";
}

// The peak since the last resetPeakRss: VmHWM, which clear_refs resets; ru_maxrss never goes
// down, so it only serves where VmHWM cannot be read.
double peakRssMiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:"))
            return std::stod(line.substr(6)) / 1024.0; // in kB
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB on Linux
}

// Prepares the map outside the timing and returns its path.
std::string prepare(benchmark::State &state)
{
    const std::string &path = maps().map(static_cast<int>(state.range(0)));
    resetPeakRss();
    return path;
}

void finish(benchmark::State &state, const std::string &path)
{
    const auto bytes = static_cast<double>(fs::file_size(path));
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    state.counters["file_MiB"] = bytes / (1024.0 * 1024.0);
    state.counters["peak_rss_MiB"] = peakRssMiB();
    state.counters["peak_per_file"] = peakRssMiB() * 1024.0 * 1024.0 / bytes;
}

void BM_PugixmlParse(benchmark::State &state)
{
    const std::string path = prepare(state);
    for (auto _ : state) {
        pugi::xml_document doc;
        const pugi::xml_parse_result parsed = doc.load_file(path.c_str());
        if (!parsed) {
            state.SkipWithError(parsed.description());
            return;
        }
        benchmark::DoNotOptimize(doc.first_child());
    }
    finish(state, path);
}

#ifdef MAPBENCH_ENGINE
void BM_FullRun(benchmark::State &state)
{
    const std::string path = prepare(state);
    for (auto _ : state) {
        mapanalyzer::AnalysisSession session(mapanalyzer::RunOptions{.writeRepairs = false});
        const mapanalyzer::RunResult result = session.run(path);
        if (!result.completed()) {
            state.SkipWithError(("run failed: " + result.error).c_str());
            return;
        }
        benchmark::DoNotOptimize(result.countCaption.data());
    }
    finish(state, path);
}
#endif

double secondsOf(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The full run against a bare pugixml load_file of the same map, side by side: each
// iteration times both, in alternating order, so that the machine's load weighs on both
// alike. "run_per_parse" is the median of the pairs' ratios; the peak resident sizes are
// taken for each alone, and "check_extra_MiB" is what the conforming check adds by itself.
void BM_RunPerParse(benchmark::State &state)
{
    const std::string path = prepare(state);
    std::vector<double> ratios;
    double parsePeak = 0, runPeak = 0, checkPeak = 0;
    const auto parse = [&] {
        pugi::xml_document doc;
        if (!doc.load_file(path.c_str()))
            throw std::runtime_error("mapbench: pugixml cannot parse " + path);
        benchmark::DoNotOptimize(doc.first_child());
    };
    const auto run = [&] {
        mapanalyzer::AnalysisSession session(mapanalyzer::RunOptions{.writeRepairs = false});
        const mapanalyzer::RunResult result = session.run(path);
        if (!result.completed())
            throw std::runtime_error("mapbench: run failed: " + result.error);
        benchmark::DoNotOptimize(result.countCaption.data());
    };
    bool runFirst = false;
    for (auto _ : state) {
        double parseSeconds = 0, runSeconds = 0;
        for (int k = 0; k < 2; ++k) {
            const bool timingRun = (k == 0) == runFirst;
            resetPeakRss();
            if (timingRun) {
                runSeconds = secondsOf(run);
                runPeak = std::max(runPeak, peakRssMiB());
            } else {
                parseSeconds = secondsOf(parse);
                parsePeak = std::max(parsePeak, peakRssMiB());
            }
        }
        ratios.push_back(runSeconds / parseSeconds);
        runFirst = !runFirst;
    }
    // The check as a run makes it: the file read in pieces on its own.
    resetPeakRss();
    const double before = peakRssMiB();
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)
        || mapanalyzer::ConformingXmlReader::check([&](char *buffer, qsizetype size) { return file.read(buffer, size); },
                                                   "UTF-8"))
        state.SkipWithError("the generated map is not well-formed");
    checkPeak = peakRssMiB() - before;
    state.counters["run_per_parse"] = median(ratios);
    state.counters["parse_peak_MiB"] = parsePeak;
    state.counters["run_peak_MiB"] = runPeak;
    state.counters["check_extra_MiB"] = checkPeak;
}

// How long a repairing run cannot be stopped: from the moment it begins to write (the backup)
// until the map is saved ("write_s"), and until the run's report is complete ("unstoppable_s").
// Each iteration repairs a fresh copy of a map with faulty view references.
void BM_WriteWindow(benchmark::State &state)
{
    const std::string &source = maps().map(static_cast<int>(state.range(0)), true);
    const fs::path copy = maps().dir() / "repaired.conf";
    std::vector<double> writes, unstoppables;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(maps().dir() / "backup");
        fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
        state.ResumeTiming();
        std::chrono::steady_clock::time_point begun, written;
        mapanalyzer::RunOptions options;
        options.progress = [&](mapanalyzer::RunPhase phase, double fraction) {
            if (phase != mapanalyzer::RunPhase::Writing)
                return;
            (fraction == 0.0 ? begun : written) = std::chrono::steady_clock::now();
        };
        mapanalyzer::AnalysisSession session(options);
        const mapanalyzer::RunResult result = session.run(copy.string());
        const auto ended = std::chrono::steady_clock::now();
        if (!result.completed() || !result.repairsWritten) {
            state.SkipWithError(("the repairing run failed: " + result.error).c_str());
            return;
        }
        writes.push_back(std::chrono::duration<double>(written - begun).count());
        unstoppables.push_back(std::chrono::duration<double>(ended - begun).count());
    }
    state.counters["write_s"] = median(writes);
    state.counters["unstoppable_s"] = median(unstoppables);
    finish(state, source);
}

void sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(10'000)->Arg(100'000)->Arg(200'000)->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_PugixmlParse)->Apply(sizes);
#ifdef MAPBENCH_ENGINE
BENCHMARK(BM_FullRun)->Apply(sizes);
BENCHMARK(BM_RunPerParse)->Arg(100'000)->Iterations(11)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteWindow)->Arg(100'000)->Arg(1'000'000)->Iterations(3)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK_MAIN();
