/*
 * Holds the checked list of rules that the rest of the program walks, and picks rules out of it by
 * id, by address or as a set. The constructor is the gate: every registry, built-in or extended,
 * passes its null and duplicate checks. Lookups are plain scans of that list, and the sets handed
 * out keep its order. Entries are pointers, so each rule must outlive the registries and sets that
 * name it.
 */
#include "analysis/rules/RuleRegistry.h"

#include "analysis/rules/DanglingViewLinkRule.h"
#include "analysis/rules/DuplicateObjectIdRule.h"
#include "analysis/rules/DuplicateTagRule.h"
#include "analysis/rules/DuplicateViewIdRule.h"
#include "analysis/rules/EmptyViewRule.h"
#include "analysis/rules/RepairedViewReferenceRule.h"
#include "analysis/rules/StackedPrimitivesRule.h"
#include "analysis/rules/TagFormRule.h"
#include "analysis/rules/UnboundTagRule.h"
#include "analysis/rules/UnlinkedViewRule.h"
#include "analysis/rules/ZeroSizePrimitiveRule.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace mapanalyzer {

std::string_view ruleId(const Rule *rule) { return rule->id; }

RuleRegistry::RuleRegistry(std::vector<const Rule *> rules) : rules_(std::move(rules))
{
    for (std::size_t i = 0; i < rules_.size(); ++i) {
        // The null check comes before the id comparison, so the inner loop reads only entries
        // already known to be non-null.
        if (!rules_[i])
            throw std::invalid_argument("a rule registry entry is null");
        for (std::size_t j = 0; j < i; ++j)
            if (rules_[j]->id == rules_[i]->id)
                throw std::invalid_argument("the rule id \"" + std::string(rules_[i]->id) + "\" is registered twice");
    }
}

// Built once, on the first call, and shared by reference from then on.
const RuleRegistry &RuleRegistry::builtIn()
{
    // Report order; a rule is added by its line here.
    static const RuleRegistry registry({
        &kDuplicateTagRule,
        &kUnboundTagRule,
        &kStackedPrimitivesRule,
        &kDuplicateObjectIdRule,
        &kRepairedViewReferenceRule,
        &kUnlinkedViewRule,
        &kDuplicateViewIdRule,
        &kEmptyViewRule,
        &kZeroSizePrimitiveRule,
        &kDanglingViewLinkRule,
        &kTagFormRule,
    });
    return registry;
}

// The copy goes through the constructor again, so a rule whose id is already listed throws
// std::invalid_argument; this registry stays unchanged.
RuleRegistry RuleRegistry::with(const Rule &rule) const
{
    std::vector<const Rule *> rules = rules_;
    rules.push_back(&rule);
    return RuleRegistry(std::move(rules));
}

// Compares addresses, not ids: a copy of a listed rule counts as not listed.
std::size_t RuleRegistry::indexOf(const Rule *rule) const
{
    return static_cast<std::size_t>(std::find(rules_.begin(), rules_.end(), rule) - rules_.begin());
}

const Rule *RuleRegistry::find(std::string_view id) const
{
    for (const Rule *rule : rules_)
        if (rule->id == id)
            return rule;
    return nullptr;
}

RuleSet RuleRegistry::defaults() const
{
    RuleSet on;
    for (const Rule *rule : rules_)
        if (rule->onByDefault)
            on.add(rule);
    return on;
}

RuleSet RuleRegistry::all() const
{
    RuleSet every;
    for (const Rule *rule : rules_)
        every.add(rule);
    return every;
}

} // namespace mapanalyzer
