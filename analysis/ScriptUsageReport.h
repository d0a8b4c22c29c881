#pragma once
#include "analysis/ReportTree.h"

#include <QString>
#include <span>
#include <string_view>
#include <vector>

namespace mapanalyzer {

class LocaleCollator;

// The script names a map refers to, read from its text lines: LUA objects, LUA functions
// and TEXT functions, each sorted and without case-insensitive repeats.
class ScriptUsageReport {
public:
    explicit ScriptUsageReport(const LocaleCollator &collator) : collator_(collator) {}

    // Adds the section "Используемые скрипты в Текстовое поле" when any LUA name is used.
    void ListUsedScripts(const std::vector<QString> &lines, ReportTree &tree) const;

    // The words that mark a line as a script reference.
    static std::span<const std::string_view> keywords();

    // The text after the line's first ">" up to the next "<"; empty without a ">".
    static QString scriptName(const QString &line);

private:
    const LocaleCollator &collator_;
};

} // namespace mapanalyzer
