// fixidsbench: `mapcheck --fix-ids MAP` (FixObjID, then the run) beside a plain `mapcheck MAP`,
// which repairs the map's faulty view references, on a generated map with repeated, empty and
// missing object identifiers: wall and processor time and peak memory, as ratios to the plain
// run; it exits 1 when a map of a million primitives or more takes --fix-ids over twice the
// run's time. Each command gets a fresh copy of the map, and the two run as child processes in
// turns, so that a machine that slows down for a while slows both alike.
//
// usage: fixidsbench [--mapcheck FILE] [--primitives N] [--repeats N] [--keep DIR]
#include "bench/ChildProcess.h"
#include "bench/ChildBenchOptions.h"
#include "mapgen/MapGenerator.h"

#include <unistd.h>

#include <algorithm>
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

// The users' bound: on a map of a million primitives, FixObjID and the run together within twice
// the time of the run alone. On smaller maps the fixed costs (the well-formedness check, two
// backups and two saves, each synced) weigh more; nothing is held to a bound there.
constexpr double kTimeBound = 2.0;
constexpr int kBoundFrom = 1'000'000;

using Options = mapanalyzer::bench::ChildBenchOptions;

Options parse(int argc, char **argv)
{
    Options defaults;
    defaults.mapcheck = MAPCHECK_PATH;
    return mapanalyzer::bench::parseChildBenchOptions("fixidsbench", argc, argv, defaults,
                                                      [](const std::string &, const char *) { return false; });
}

// Drops the id attribute of every `every`-th object, so that FixObjID inserts ids as well as
// replacing them.
std::string withoutSomeIds(const std::string &map, int every)
{
    const std::string head = "<Object id=\"";
    std::string result;
    result.reserve(map.size());
    std::size_t copied = 0;
    int seen = 0;
    for (std::size_t at = map.find(head); at != std::string::npos; at = map.find(head, at + head.size())) {
        const std::size_t close = map.find('"', at + head.size());
        if (close == std::string::npos || ++seen % every != 0)
            continue;
        result.append(map, copied, at + 7 - copied); // up to and with "<Object"
        copied = close + 1;
    }
    result.append(map, copied, std::string::npos);
    return result;
}

// The generator's repeated (2 %) and empty (1 %) ids, one object in 500 without an id, and
// faulty view references (1 % of the primitives) for the plain run to repair.
void writeMap(const Options &o, const fs::path &file)
{
    mapanalyzer::mapgen::MapGenParams params;
    params.seed = 7;
    params.primitives = o.primitives;
    params.views = std::max(1, o.primitives / 50);
    params.dupIds = 0.02;
    params.emptyIds = 0.01;
    params.badAttached = 0.01;
    const std::string map = withoutSomeIds(mapanalyzer::mapgen::generateMap(params), 500);
    std::ofstream out(file, std::ios::binary);
    out.write(map.data(), static_cast<std::streamsize>(map.size()));
    if (!out.flush())
        throw std::runtime_error("fixidsbench: cannot write " + file.string());
}

// One command on a fresh copy of the map; it must have rewritten the copy. The backups it
// wrote go, so that the rounds do not fill the disk.
ChildSample repairing(const Options &o, const std::vector<std::string> &options, const fs::path &map,
                      const fs::path &folder, const std::string &what)
{
    const fs::path copy = folder / "work.conf";
    fs::copy_file(map, copy, fs::copy_options::overwrite_existing);
    std::vector<std::string> arguments{o.mapcheck};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(copy.string());
    const ChildSample sample = runChild(arguments, (folder / "out.txt").string());
    fs::remove_all(folder / "backup");
    if (sample.exitCode > 1) // 1: findings
        throw std::runtime_error("fixidsbench: " + what + " failed");
    if (fs::file_size(copy) == fs::file_size(map))
        throw std::runtime_error("fixidsbench: " + what + " did not rewrite the map");
    return sample;
}

struct Medians {
    double seconds = 0;
    double cpuSeconds = 0;
    double peakMb = 0; // decimal megabytes
};

Medians mediansInMb(const std::vector<ChildSample> &samples)
{
    const mapanalyzer::bench::ChildMedians m = mapanalyzer::bench::mediansOf(samples);
    return {m.seconds, m.cpuSeconds, m.peakKb * 1024 / 1e6};
}

int run(const Options &o)
{
    const bool temporary = o.keep.empty();
    const fs::path folder = temporary ? fs::temp_directory_path() / ("fixidsbench-" + std::to_string(::getpid()))
                                      : fs::path(o.keep);
    fs::create_directories(folder);
    const fs::path map = folder / "map.conf";
    std::vector<ChildSample> runs, fixes;
    try {
        writeMap(o, map);
        for (int round = 0; round < o.repeats; ++round) {
            const auto oneRun = [&] { runs.push_back(repairing(o, {}, map, folder, "the run")); };
            const auto oneFix = [&] { fixes.push_back(repairing(o, {"--fix-ids"}, map, folder, "--fix-ids")); };
            if (round % 2) { oneRun(); oneFix(); } else { oneFix(); oneRun(); }
        }
    } catch (...) {
        if (temporary)
            fs::remove_all(folder);
        throw;
    }
    const Medians plain = mediansInMb(runs), fixed = mediansInMb(fixes);
    std::printf("a map of %d primitives, %.1f MB; median of %d runs each, each on a fresh copy\n", o.primitives,
                static_cast<double>(fs::file_size(map)) / 1e6, o.repeats);
    std::printf("%-10s %7s %7s %9s\n", "command", "wall s", "cpu s", "peak MB");
    std::printf("%-10s %7.2f %7.2f %9.1f\n", "run", plain.seconds, plain.cpuSeconds, plain.peakMb);
    std::printf("%-10s %7.2f %7.2f %9.1f\n", "--fix-ids", fixed.seconds, fixed.cpuSeconds, fixed.peakMb);
    const double time = fixed.seconds / plain.seconds;
    const bool bound = o.primitives >= kBoundFrom;
    std::printf("--fix-ids / run: wall %.2f (bound %.1f%s), cpu %.2f, peak memory %.2f\n", time, kTimeBound,
                bound ? "" : " from 1,000,000 primitives", fixed.cpuSeconds / plain.cpuSeconds,
                fixed.peakMb / plain.peakMb);
    if (temporary)
        fs::remove_all(folder);
    return !bound || time <= kTimeBound ? 0 : 1;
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
