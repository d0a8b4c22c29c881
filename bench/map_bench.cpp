// Times a bare XML parse and the engine's full run on the same generated map.
//
// The peak_rss counter is the process's peak resident size during the timed runs: the peak is
// reset before each benchmark where Linux allows it (/proc/self/clear_refs), otherwise it is
// the peak of the whole process so far. Run one size per process (--benchmark_filter) for a
// figure that nothing else has touched.
#include "bench/MapGenerator.h"
#ifdef MAPBENCH_ENGINE
#include "session/AnalysisSession.h"
#endif

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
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

    const std::string &map(int primitives)
    {
        auto found = maps_.find(primitives);
        if (found == maps_.end())
            found = maps_.emplace(primitives, generate(primitives)).first;
        return found->second;
    }

private:
    std::string generate(int primitives) const
    {
        mapanalyzer::bench::MapGenParams params;
        params.seed = kSeed;
        params.primitives = primitives;
        params.views = std::max(1, primitives / kPrimitivesPerView);
        params.scripts = primitives / 100;
        const fs::path path = dir_ / ("map_" + std::to_string(primitives) + ".conf");
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        mapanalyzer::bench::writeMap(params, [&out](std::string_view piece) {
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
    std::ofstream clearRefs("/proc/self/clear_refs");
    clearRefs << "5";
}

double peakRssMiB()
{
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

void sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(10'000)->Arg(100'000)->Arg(200'000)->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_PugixmlParse)->Apply(sizes);
#ifdef MAPBENCH_ENGINE
BENCHMARK(BM_FullRun)->Apply(sizes);
#endif

BENCHMARK_MAIN();
