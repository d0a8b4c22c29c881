/*
 * Hands out a rule's stored text by reference and the version macro's value.
 */
#include "output/RuleText.h"

#include "analysis/rules/RuleRegistry.h"

namespace mapanalyzer {

const RuleText &ruleText(const Rule *rule) { return rule->text; }

std::string_view toolVersion() { return MAPANALYZER_VERSION; }

} // namespace mapanalyzer
