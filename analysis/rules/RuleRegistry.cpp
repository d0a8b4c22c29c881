#include "analysis/rules/RuleRegistry.h"

namespace mapanalyzer {

std::string_view ruleId(FindingRule rule) { return ruleOf(rule).id; }

} // namespace mapanalyzer
