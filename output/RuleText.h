#pragma once
#include "analysis/rules/Rule.h"

#include <string_view>

namespace mapanalyzer {

// What a rule checks, in the words a results viewer shows next to a finding.
const RuleText &ruleText(const Rule *rule);

// mapcheck's version, as --version and SARIF's tool.driver print it.
std::string_view toolVersion();

} // namespace mapanalyzer
