/*
 * Lays out one option's help entry so that the help text lines up at a given column.
 */
#include "cli/OptionTable.h"

#include <algorithm>

namespace mapanalyzer {

void appendOptionHelp(std::string &out, std::string_view name, const char *value, std::string_view help,
                      std::size_t column)
{
    const std::string indent(column, ' ');
    std::string head = "  " + std::string(name) + (value ? " " + std::string(value) : std::string());
    // At least two blanks must part name and help: with column 28, a 26-character head stays on
    // the line, a 27-character one does not.
    if (head.size() + 2 > column) {
        out += head + '\n';
        head = indent;
    }
    head.resize(column, ' ');
    for (bool first = true; !help.empty(); first = false) {
        const std::size_t newline = help.find('\n');
        out += (first ? head : indent) + std::string(help.substr(0, newline)) + '\n';
        help = newline == std::string_view::npos ? std::string_view() : help.substr(newline + 1);
    }
}

} // namespace mapanalyzer
