// diffbench: `mapcheck diff OLD NEW` on two versions of a generated map beside a run of
// `mapcheck --dry-run` on one of them: wall and processor time and peak memory, as ratios to
// the run. The two commands run as child processes in turns, so that a machine that slows
// down for a while slows both alike.
//
// usage: diffbench [--mapcheck FILE] [--primitives N] [--repeats N] [--keep DIR]
#include "bench/ChildProcess.h"
#include "bench/ChildBenchOptions.h"
#include "mapgen/MapGenerator.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using mapanalyzer::bench::ChildSample;
using mapanalyzer::bench::median;
using mapanalyzer::bench::runChild;

// The bounds the comparison is held to: time against one run, memory against two.
constexpr double kTimeBound = 2.2;
constexpr double kMemoryBound = 2.0;

using Options = mapanalyzer::bench::ChildBenchOptions;

Options parse(int argc, char **argv)
{
    Options defaults;
    defaults.mapcheck = MAPCHECK_PATH;
    return mapanalyzer::bench::parseChildBenchOptions("diffbench", argc, argv, defaults,
                                                      [](const std::string &, const char *) { return false; });
}

// Puts `text` after every `every`-th occurrence of `marker` that a digit or letter follows: an
// editor's session that moved or rebound some primitives here and there.
std::string edited(std::string map, const std::string &marker, int every, const std::string &text)
{
    int seen = 0;
    for (std::size_t at = map.find(marker); at != std::string::npos; at = map.find(marker, at + marker.size())) {
        const std::size_t after = at + marker.size();
        if (after < map.size() && std::isalnum(static_cast<unsigned char>(map[after])) && ++seen % every == 0)
            map.insert(after, text);
    }
    return map;
}

void write(const fs::path &file, const std::string &text)
{
    std::ofstream out(file, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out.flush())
        throw std::runtime_error("diffbench: cannot write " + file.string());
}

// The generated map, and a copy with 1 % of the positions moved (a digit put before x) and
// 1 in 150 tags rebound.
void writeMaps(const Options &o, const fs::path &older, const fs::path &newer)
{
    mapanalyzer::mapgen::MapGenParams params;
    params.seed = 7;
    params.primitives = o.primitives;
    params.views = std::max(1, o.primitives / 50);
    const std::string map = mapanalyzer::mapgen::generateMap(params);
    write(older, map);
    write(newer, edited(edited(map, " x=\"", 100, "1"), "<Tag>", 150, "Новый."));
}

ChildSample checked(const ChildSample &sample, const std::string &what)
{
    if (sample.exitCode > 1) // 1: findings, or new findings
        throw std::runtime_error("diffbench: " + what + " failed");
    return sample;
}

struct Medians {
    double seconds = 0;
    double cpuSeconds = 0;
    double peakMb = 0; // MiB
};

Medians mediansInMb(const std::vector<ChildSample> &samples)
{
    const mapanalyzer::bench::ChildMedians m = mapanalyzer::bench::mediansOf(samples);
    return {m.seconds, m.cpuSeconds, m.peakKb / 1024};
}

int run(const Options &o)
{
    const bool temporary = o.keep.empty();
    const fs::path folder = temporary ? fs::temp_directory_path() / ("diffbench-" + std::to_string(::getpid()))
                                      : fs::path(o.keep);
    fs::create_directories(folder);
    const fs::path older = folder / "older.conf", newer = folder / "newer.conf", output = folder / "out.txt";
    std::vector<ChildSample> runs, diffs;
    try {
        writeMaps(o, older, newer);
        for (int round = 0; round < o.repeats; ++round) {
            const auto oneRun = [&] {
                runs.push_back(checked(runChild({o.mapcheck, "--dry-run", newer.string()}, output.string()), "the run"));
            };
            const auto oneDiff = [&] {
                diffs.push_back(checked(runChild({o.mapcheck, "diff", older.string(), newer.string()}, output.string()),
                                        "the comparison"));
            };
            if (round % 2) { oneRun(); oneDiff(); } else { oneDiff(); oneRun(); }
        }
    } catch (...) {
        if (temporary)
            fs::remove_all(folder);
        throw;
    }
    const Medians one = mediansInMb(runs), both = mediansInMb(diffs);
    std::printf("two maps of %d primitives, %.1f MB each; median of %d runs each\n", o.primitives,
                static_cast<double>(fs::file_size(newer)) / 1e6, o.repeats);
    std::printf("%-8s %7s %7s %9s\n", "command", "wall s", "cpu s", "peak MB");
    std::printf("%-8s %7.2f %7.2f %9.1f\n", "run", one.seconds, one.cpuSeconds, one.peakMb);
    std::printf("%-8s %7.2f %7.2f %9.1f\n", "diff", both.seconds, both.cpuSeconds, both.peakMb);
    const double time = both.seconds / one.seconds, memory = both.peakMb / one.peakMb;
    std::printf("diff / run: wall %.2f (bound %.1f), cpu %.2f, peak memory %.2f (bound %.1f)\n", time, kTimeBound,
                both.cpuSeconds / one.cpuSeconds, memory, kMemoryBound);
    if (temporary)
        fs::remove_all(folder);
    return time <= kTimeBound && memory <= kMemoryBound ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        return run(parse(argc, argv));
    } catch (const std::exception &e) {
        std::cerr << e.what() << '\n';
        return 2;
    }
}
