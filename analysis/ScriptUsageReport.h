#pragma once

#include <QString>
#include <span>
#include <string_view>
#include <vector>

namespace mapanalyzer {

class LocaleCollator;

// The script names a map refers to, per kind: LUA objects, LUA functions and TEXT
// functions, each sorted and without case-insensitive repeats.
struct ScriptUsage {
    struct List {
        const char *caption; // "LUA-объекты", "LUA-функции", "TEXT-функции"
        std::vector<QString> names;
    };
    std::vector<List> lists;
    // The report shows the lists only when a LUA name is used.
    bool shown() const { return !lists[0].names.empty() || !lists[1].names.empty(); }
};

// Reads the script names from a map's text lines.
class ScriptUsageReport {
public:
    explicit ScriptUsageReport(const LocaleCollator &collator) : collator_(collator) {}

    ScriptUsage collect(const std::vector<QString> &lines) const;

    // The words that mark a line as a script reference.
    static std::span<const std::string_view> keywords();

    // The text after the line's first ">" up to the next "<"; empty without a ">".
    static QString scriptName(const QString &line);

private:
    const LocaleCollator &collator_;
};

} // namespace mapanalyzer
