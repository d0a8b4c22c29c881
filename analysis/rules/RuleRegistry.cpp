#include "analysis/rules/RuleRegistry.h"

namespace mapanalyzer {

std::string_view ruleId(FindingRule rule) { return ruleOf(rule).id; }

RuleSet defaultRules()
{
    RuleSet on;
    for (const Rule *rule : kRules)
        on.set(ruleIndex(rule->kind), rule->onByDefault);
    return on;
}

} // namespace mapanalyzer
