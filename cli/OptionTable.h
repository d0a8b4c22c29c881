#pragma once
#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace mapanalyzer {

// A wrong command line: the message says what, the caller adds where to read more.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One entry of a command's options: what it is called, what it takes, what --help says of it
// (lines as shown) and what it does. Parsing and the help are both read from one table.
template <typename Options>
struct OptionEntry {
    const char *name;
    const char *value; // the value's name in the help; nullptr for an option without one
    const char *help;
    // Null for an option that prints something instead of running (--help, --version).
    void (*apply)(Options &options, const std::string &value);
    // The value only after "=" ("--backup=MAP"); without one the option applies with an empty
    // value and the next argument is not its value.
    bool valueOnlyAfterEquals = false;
};

// Appends an option's lines to a help text: its name and value, then its help from `column`
// (on the next line when the name reaches that far).
void appendOptionHelp(std::string &out, std::string_view name, const char *value, std::string_view help,
                      std::size_t column);

// The arguments split into files and options applied from `table`: "-" and words without a
// leading "-" are files, as is everything after "--"; a value follows "=" or comes as the next
// argument. Returns the option met that prints instead (parsing stops there), else empty.
// Throws UsageError for an unknown option, a missing, empty or unwanted value, or an empty
// file name.
template <typename Options>
std::string parseOptions(std::span<const OptionEntry<Options>> table, const std::vector<std::string> &arguments,
                         Options &options, std::vector<std::string> &files)
{
    bool onlyFiles = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &arg = arguments[i];
        if (onlyFiles || arg == "-" || !arg.starts_with("-")) {
            if (arg.empty())
                throw UsageError("empty file name");
            files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyFiles = true;
            continue;
        }
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const OptionEntry<Options> *option = nullptr;
        for (const OptionEntry<Options> &entry : table)
            if (name == entry.name)
                option = &entry;
        if (!option)
            throw UsageError("unknown option " + name);
        if (!option->value && equals != std::string::npos)
            throw UsageError(name + " takes no value");
        if (!option->apply)
            return name;
        std::string value;
        if (option->value && equals != std::string::npos)
            value = arg.substr(equals + 1);
        else if (option->value && !option->valueOnlyAfterEquals && i + 1 < arguments.size())
            value = arguments[++i];
        // "--baseline=" as "--baseline" at the end
        if (option->value && value.empty() && (!option->valueOnlyAfterEquals || equals != std::string::npos))
            throw UsageError(name + " needs a value");
        option->apply(options, value);
    }
    return {};
}

} // namespace mapanalyzer
