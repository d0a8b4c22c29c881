#pragma once
#include "analysis/rules/DanglingViewLinkRule.h"
#include "analysis/rules/DuplicateObjectIdRule.h"
#include "analysis/rules/DuplicateTagRule.h"
#include "analysis/rules/DuplicateViewIdRule.h"
#include "analysis/rules/EmptyViewRule.h"
#include "analysis/rules/RepairedViewReferenceRule.h"
#include "analysis/rules/Rule.h"
#include "analysis/rules/RuleSet.h"
#include "analysis/rules/StackedPrimitivesRule.h"
#include "analysis/rules/UnboundTagRule.h"
#include "analysis/rules/UnlinkedViewRule.h"
#include "analysis/rules/ZeroSizePrimitiveRule.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace mapanalyzer {

// The report's top-level line above the rules' sections.
inline constexpr std::string_view kFindingsTitle = "Обнаруженные неточности";

// Every rule, in report order: the sections of "Обнаруженные неточности" follow it.
inline constexpr std::array<const Rule *, kFindingRuleCount> kRules = {
    &kDuplicateTagRule,      &kUnboundTagRule,             &kStackedPrimitivesRule,
    &kDuplicateObjectIdRule, &kRepairedViewReferenceRule, &kUnlinkedViewRule,
    &kDuplicateViewIdRule,   &kEmptyViewRule,             &kZeroSizePrimitiveRule,
    &kDanglingViewLinkRule,
};

namespace detail {
constexpr bool registryFollowsRuleOrder()
{
    for (std::size_t i = 0; i < kRules.size(); ++i)
        if (static_cast<std::size_t>(kRules[i]->kind) != i) // a missing entry is null: not a constant, so no build either
            return false;
    return true;
}
} // namespace detail
// FindingRule indexes every per-rule table, so a rule missing here, or out of place, must not build.
static_assert(detail::registryFollowsRuleOrder(), "kRules lists each FindingRule once, in enum order");

constexpr const Rule &ruleOf(FindingRule rule) { return *kRules[static_cast<std::size_t>(rule)]; }
constexpr std::size_t ruleIndex(FindingRule rule) { return static_cast<std::size_t>(rule); }

inline constexpr std::array<FindingRule, kFindingRuleCount> kAllRules = [] {
    std::array<FindingRule, kFindingRuleCount> all{};
    for (std::size_t i = 0; i < kRules.size(); ++i)
        all[i] = kRules[i]->kind;
    return all;
}();

// The rule with this id; nullopt for an unknown id.
constexpr std::optional<FindingRule> ruleFromId(std::string_view id)
{
    for (const Rule *rule : kRules)
        if (rule->id == id)
            return rule->kind;
    return std::nullopt;
}

} // namespace mapanalyzer
