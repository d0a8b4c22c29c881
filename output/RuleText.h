#pragma once
#include "analysis/Finding.h"

#include <string_view>

namespace mapanalyzer {

// What a rule checks, in the words a results viewer shows next to a finding.
struct RuleText {
    std::string_view name;             // PascalCase, as SARIF's rule name
    std::string_view shortDescription; // one sentence
    std::string_view fullDescription;
    std::string_view help;             // what to do about a finding
    std::string_view russianTitle;     // the short description in Russian, as the HTML page shows it
};

const RuleText &ruleText(FindingRule rule);

// mapcheck's version, as --version and SARIF's tool.driver print it.
std::string_view toolVersion();

} // namespace mapanalyzer
