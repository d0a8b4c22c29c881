#pragma once
#include "analysis/Finding.h"

#include <bitset>

namespace mapanalyzer {

// A set of rules, indexed by FindingRule.
using RuleSet = std::bitset<kFindingRuleCount>;

// The rules a run checks unless told otherwise: those on by default, the report as it always was.
RuleSet defaultRules();
inline RuleSet allRules() { return RuleSet().set(); }

} // namespace mapanalyzer
