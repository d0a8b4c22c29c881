#pragma once
#include "bench/PositiveNumber.h"

#include <stdexcept>
#include <string>

namespace mapanalyzer::bench {

// What the benchmarks of mapcheck as a child process are told on their command line.
struct ChildBenchOptions {
    std::string mapcheck;
    int primitives = 100'000;
    int repeats = 5;
    std::string keep; // a folder to keep the maps and outputs in; a temporary one otherwise
};

// --mapcheck, --primitives, --repeats and --keep into `o`; `more(option, value)` takes the
// options of one benchmark and says false for one it does not know either.
template <class Options, class More>
Options parseChildBenchOptions(const std::string &tool, int argc, char **argv, Options o, More more)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            throw std::invalid_argument(tool + ": " + option + " needs a value (or is unknown)");
        const char *value = argv[++i];
        if (option == "--mapcheck")
            o.mapcheck = value;
        else if (option == "--primitives")
            o.primitives = positiveNumber(tool, option, value);
        else if (option == "--repeats")
            o.repeats = positiveNumber(tool, option, value);
        else if (option == "--keep")
            o.keep = value;
        else if (!more(option, value))
            throw std::invalid_argument(tool + ": unknown option " + option);
    }
    return o;
}

} // namespace mapanalyzer::bench
