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
        benchmark::DoNotOptimize(result.primitives);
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

// Wall and processor seconds of one piece of work, and the process's peak resident size then.
struct Measure {
    double wall = 0;
    double cpu = 0;
    double peakMiB = 0;
};

double processorSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

Measure measure(const std::function<void()> &work)
{
    resetPeakRss();
    const double cpuBefore = processorSeconds();
    const double wall = secondsOf(work);
    return {wall, processorSeconds() - cpuBefore, peakRssMiB()};
}

// The full run, a bare pugixml load_file and a bare expat parse (the map read whole, no
// handlers) of the same map, side by side: each iteration times all three in a rotating
// order, so that the machine's load weighs on each alike. The ratios are medians of each
// iteration's ratios to pugixml's; the peaks are the largest seen, and "run_peak_per_file" the
// full run's peak over the file's size.
void BM_RunPerParse(benchmark::State &state)
{
    const std::string path = prepare(state);
    const double fileMiB = static_cast<double>(fs::file_size(path)) / (1024.0 * 1024.0);
    const std::function<void()> work[3] = {
        [&] {
            mapanalyzer::AnalysisSession session(mapanalyzer::RunOptions{.writeRepairs = false});
            const mapanalyzer::RunResult result = session.run(path);
            if (!result.completed())
                throw std::runtime_error("mapbench: run failed: " + result.error);
            benchmark::DoNotOptimize(result.primitives);
        },
        [&] {
            pugi::xml_document doc;
            if (!doc.load_file(path.c_str()))
                throw std::runtime_error("mapbench: pugixml cannot parse " + path);
            benchmark::DoNotOptimize(doc.first_child());
        },
        [&] {
            QFile file(QString::fromStdString(path));
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error("mapbench: cannot read " + path);
            const QByteArray bytes = file.readAll();
            if (mapanalyzer::ConformingXmlReader::check(bytes, "UTF-8"))
                throw std::runtime_error("mapbench: expat refuses " + path);
        },
    };
    std::vector<double> runWall, runCpu, expatWall, expatCpu;
    Measure peaks[3];
    int first = 0;
    for (auto _ : state) {
        Measure taken[3];
        for (int k = 0; k < 3; ++k) {
            const int which = (first + k) % 3;
            taken[which] = measure(work[which]);
            peaks[which].peakMiB = std::max(peaks[which].peakMiB, taken[which].peakMiB);
        }
        runWall.push_back(taken[0].wall / taken[1].wall);
        runCpu.push_back(taken[0].cpu / taken[1].cpu);
        expatWall.push_back(taken[2].wall / taken[1].wall);
        expatCpu.push_back(taken[2].cpu / taken[1].cpu);
        first = (first + 1) % 3;
    }
    state.counters["run_wall_per_pugixml"] = median(runWall);
    state.counters["run_cpu_per_pugixml"] = median(runCpu);
    state.counters["expat_wall_per_pugixml"] = median(expatWall);
    state.counters["expat_cpu_per_pugixml"] = median(expatCpu);
    state.counters["run_peak_MiB"] = peaks[0].peakMiB;
    state.counters["pugixml_peak_MiB"] = peaks[1].peakMiB;
    state.counters["expat_peak_MiB"] = peaks[2].peakMiB;
    state.counters["run_peak_per_file"] = peaks[0].peakMiB / fileMiB;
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
BENCHMARK(BM_RunPerParse)->Arg(1'000'000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteWindow)->Arg(100'000)->Arg(1'000'000)->Iterations(3)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK_MAIN();
