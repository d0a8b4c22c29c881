// mapgen: writes a generated map file for benchmarks and comparisons.
#include "mapgen/MapGenerator.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

using mapanalyzer::mapgen::MapGenParams;

constexpr const char *kUsage =
    "usage: mapgen --seed N --primitives N --views N [--dup-tags 0.05] [--dup-ids 0.02]\n"
    "              [--dup-pos 0.02] [--subtyped 0.1] [--nesting 3] [--untagged 0.05]\n"
    "              [--empty-ids 0.01] [--case-variants 0.01] [--bad-attached 0.0]\n"
    "              [--scripts N] [--crlf] [--bom] -o FILE\n";

struct Options {
    MapGenParams params;
    std::string output;
    bool help = false;
};

// Reads the whole text or refuses it: std::from_chars stops at the first character it can't use,
// so the end pointer is compared as well as the error. "12x" parses 12 but leaves "x" and is
// refused, as are an empty text, a leading blank or plus sign, and a value too large for Number.
template <class Number>
Number parseNumber(std::string_view option, std::string_view text)
{
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        throw std::invalid_argument("mapgen: " + std::string(option) + " needs a number, got '" +
                                    std::string(text) + "'");
    return value;
}

int parseCount(std::string_view option, std::string_view text)
{
    const int value = parseNumber<int>(option, text);
    // Zero passes here; a count that must be larger is checked by the caller, as parseArguments
    // does for the views.
    if (value < 0)
        throw std::invalid_argument("mapgen: " + std::string(option) + " must not be negative");
    return value;
}

double parseShare(std::string_view option, std::string_view text)
{
    const double value = parseNumber<double>(option, text);
    // Written as a negated range test so that NaN is refused too: from_chars accepts "nan", and
    // both comparisons are then false. Testing value < 0 || value > 1 instead would let it
    // through.
    if (!(value >= 0.0 && value <= 1.0))
        throw std::invalid_argument("mapgen: " + std::string(option) + " must lie between 0 and 1");
    return value;
}

// Applies one option that takes a value; false when the option is unknown.
bool applyValue(Options &o, std::string_view option, std::string_view value)
{
    MapGenParams &p = o.params;
    // The seed is parsed as unsigned, for which from_chars takes no minus sign, so "-1" is refused
    // rather than wrapped round.
    if (option == "--seed") p.seed = parseNumber<std::uint64_t>(option, value);
    else if (option == "--primitives") p.primitives = parseCount(option, value);
    else if (option == "--views") p.views = parseCount(option, value);
    else if (option == "--dup-tags") p.dupTags = parseShare(option, value);
    else if (option == "--dup-ids") p.dupIds = parseShare(option, value);
    else if (option == "--dup-pos") p.dupPos = parseShare(option, value);
    else if (option == "--subtyped") p.subtyped = parseShare(option, value);
    else if (option == "--nesting") p.nesting = parseCount(option, value);
    else if (option == "--untagged") p.untagged = parseShare(option, value);
    else if (option == "--empty-ids") p.emptyIds = parseShare(option, value);
    else if (option == "--case-variants") p.caseVariants = parseShare(option, value);
    else if (option == "--bad-attached") p.badAttached = parseShare(option, value);
    else if (option == "--scripts") p.scripts = parseCount(option, value);
    else if (option == "-o") o.output = value;
    else return false;
    return true;
}

Options parseArguments(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--help" || option == "-h") {
            // Returns before the checks after the loop, so --help works without -o. A bad option
            // standing before it is still reported first.
            o.help = true;
            return o;
        }
        if (option == "--crlf") {
            o.params.crlf = true;
        } else if (option == "--bom") {
            o.params.bom = true;
        } else {
            // Whatever follows is taken as the value, even if it looks like an option: "-o --crlf"
            // names a file "--crlf". This test precedes the name lookup, so an unknown option in
            // last place is reported as lacking a value.
            if (i + 1 >= argc)
                throw std::invalid_argument("mapgen: " + std::string(option) + " needs a value");
            if (!applyValue(o, option, argv[i + 1]))
                throw std::invalid_argument("mapgen: unknown option " + std::string(option));
            ++i;
        }
    }
    // Checked after the loop because options may come in any order.
    if (o.output.empty())
        throw std::invalid_argument("mapgen: no output file given (-o FILE)");
    if (o.params.views < 1)
        throw std::invalid_argument("mapgen: --views must be at least 1 (the root view)");
    return o;
}

// Written beside the target and renamed over it, so a failure leaves no half-written map.
void writeFile(const Options &o)
{
    const std::string temporary = o.output + ".part";
    {
        // Binary mode keeps the line ends exactly as generated on every system. The enclosing
        // block ends the stream's life before the rename.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            throw std::runtime_error("mapgen: cannot create " + temporary + ": " + std::strerror(errno));
        mapanalyzer::mapgen::writeMap(o.params, [&out](std::string_view piece) {
            out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        });
        // Closed by hand because buffered data may fail to reach the disk only now, and the
        // destructor would hide that. Stream errors persist, so the one test below also covers
        // every earlier write.
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            throw std::runtime_error("mapgen: cannot write " + temporary);
        }
    }
    if (std::rename(temporary.c_str(), o.output.c_str()) != 0) {
        // The reason is copied before std::remove, which may change errno itself.
        const std::string reason = std::strerror(errno);
        std::remove(temporary.c_str());
        throw std::runtime_error("mapgen: cannot replace " + o.output + ": " + reason);
    }
}

} // namespace

int main(int argc, char **argv)
{
    try {
        const Options options = parseArguments(argc, argv);
        if (options.help)
            std::cout << kUsage;
        else
            writeFile(options);
        // Exit status: 0 for success or help, 2 with the usage text for bad arguments, 1 for other
        // failures. std::invalid_argument derives from std::exception, so its handler must come
        // first.
        return 0;
    } catch (const std::invalid_argument &e) {
        std::cerr << e.what() << '\n' << kUsage;
        return 2;
    } catch (const std::exception &e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}
