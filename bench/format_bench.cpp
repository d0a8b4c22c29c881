// formatbench: the time and peak memory of `mapcheck --format F` for every output format, as
// ratios to the text report of the same map. Each format runs as a child process, in turns
// with the others so that a machine that slows down for a while slows all of them alike.
//
// usage: formatbench [--mapcheck FILE] [--primitives N] [--repeats N] [--long-text-mb N] [--keep DIR]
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
using mapanalyzer::mapgen::MapGenParams;

const std::vector<std::string> kFormats = {"text", "json", "lines", "sarif", "html"};

struct Options : mapanalyzer::bench::ChildBenchOptions {
    int longTextMb = 50;
};

using Sample = mapanalyzer::bench::ChildSample;
using mapanalyzer::bench::median;
using mapanalyzer::bench::runChild;

Options parse(int argc, char **argv)
{
    Options defaults;
    defaults.mapcheck = MAPCHECK_PATH;
    int longTextMb = defaults.longTextMb;
    Options o = mapanalyzer::bench::parseChildBenchOptions(
        "formatbench", argc, argv, defaults, [&](const std::string &option, const char *value) {
            if (option != "--long-text-mb")
                return false;
            longTextMb = mapanalyzer::bench::positiveNumber("formatbench", option, value);
            return true;
        });
    o.longTextMb = longTextMb;
    return o;
}

void writeGeneratedMap(const fs::path &file, int primitives)
{
    MapGenParams params;
    params.seed = 7;
    params.primitives = primitives;
    params.views = std::max(1, primitives / 50);
    std::ofstream out(file, std::ios::binary);
    mapanalyzer::mapgen::writeMap(params, [&out](std::string_view piece) {
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    });
    if (!out.flush())
        throw std::runtime_error("formatbench: cannot write " + file.string());
}

// Two primitives sharing one tag of about `megabytes` MB each (so the tag is a duplicate and
// shows in the tree, the finding's message and both its places), mostly Cyrillic and ASCII with
// a quote and a backslash now and then, as JSON has to escape them.
void writeLongTextMap(const fs::path &file, int megabytes)
{
    const std::string piece = "Секция.Датчик_\"0001\"\\Уставка.";
    std::string tag = "DA.";
    while (tag.size() < static_cast<std::size_t>(megabytes) * 1'000'000)
        tag += piece;
    std::ofstream out(file, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Configuration>\n"
           "<Container id=\"R\" title=\"Root\">\n";
    for (int i = 0; i < 2; ++i)
        out << "<Object id=\"id-" << i << "\" type=\"9E8AE376-3FB7-489B-B82C-3CCF659BD11C\"><Origin x=\"" << i * 10
            << "\" y=\"0\"/><Tag>" << tag << "</Tag></Object>\n";
    out << "</Container>\n</Configuration>\n";
    if (!out.flush())
        throw std::runtime_error("formatbench: cannot write " + file.string());
}

Sample runMapcheck(const Options &o, const std::string &format, const fs::path &map, const fs::path &output)
{
    const Sample sample = runChild({o.mapcheck, "--dry-run", "--format=" + format, map.string()}, output.string());
    if (sample.exitCode > 1) // 1: the map has findings
        throw std::runtime_error("formatbench: mapcheck --format " + format + " failed on " + map.string());
    return sample;
}

// Every format `repeats` times, the order turned by one each round; medians and ratios to text.
void measure(const Options &o, const std::string &title, const fs::path &map, const fs::path &folder)
{
    std::vector<std::vector<Sample>> samples(kFormats.size());
    for (int round = 0; round < o.repeats; ++round)
        for (std::size_t k = 0; k < kFormats.size(); ++k) {
            const std::size_t f = (k + static_cast<std::size_t>(round)) % kFormats.size();
            samples[f].push_back(runMapcheck(o, kFormats[f], map, folder / ("out." + kFormats[f])));
        }
    std::vector<double> seconds(kFormats.size()), cpu(kFormats.size()), peakMb(kFormats.size());
    for (std::size_t f = 0; f < kFormats.size(); ++f) {
        std::vector<double> times, cpuTimes, peaks;
        for (const Sample &s : samples[f]) {
            times.push_back(s.seconds);
            cpuTimes.push_back(s.cpuSeconds);
            peaks.push_back(static_cast<double>(s.peakKb) / 1024);
        }
        seconds[f] = median(times);
        cpu[f] = median(cpuTimes);
        peakMb[f] = median(peaks);
    }
    std::printf("\n%s: %s, %.1f MB; median of %d runs each\n", title.c_str(), map.filename().c_str(),
                static_cast<double>(fs::file_size(map)) / 1e6, o.repeats);
    std::printf("%-6s %7s %7s %7s %7s %9s %7s %10s\n", "format", "wall s", "/ text", "cpu s", "/ text", "peak MB",
                "/ text", "output MB");
    for (std::size_t f = 0; f < kFormats.size(); ++f)
        std::printf("%-6s %7.2f %7.2f %7.2f %7.2f %9.1f %7.2f %10.1f\n", kFormats[f].c_str(), seconds[f],
                    seconds[f] / seconds[0], cpu[f], cpu[f] / cpu[0], peakMb[f], peakMb[f] / peakMb[0],
                    static_cast<double>(samples[f].back().outputBytes) / 1e6);
    std::fflush(stdout);
}

int run(const Options &o)
{
    const bool temporary = o.keep.empty();
    const fs::path folder = temporary ? fs::temp_directory_path() / ("formatbench-" + std::to_string(::getpid()))
                                      : fs::path(o.keep);
    fs::create_directories(folder);
    try {
        const fs::path generated = folder / "generated.conf";
        writeGeneratedMap(generated, o.primitives);
        measure(o, "generated map of " + std::to_string(o.primitives) + " primitives", generated, folder);
        const fs::path longText = folder / "long-text.conf";
        writeLongTextMap(longText, o.longTextMb);
        measure(o, "two primitives sharing one tag of " + std::to_string(o.longTextMb) + " MB", longText, folder);
    } catch (...) {
        if (temporary)
            fs::remove_all(folder);
        throw;
    }
    if (temporary)
        fs::remove_all(folder);
    return 0;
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
