/*
 * Keeps a set of rules as a small list of pointers, compared by address. Every insertion goes
 * through add(), which keeps entries unique, and the equality test relies on that.
 */
#include "analysis/rules/RuleSet.h"

#include <algorithm>

namespace mapanalyzer {

bool RuleSet::contains(const Rule *rule) const { return std::find(rules_.begin(), rules_.end(), rule) != rules_.end(); }

void RuleSet::add(const Rule *rule)
{
    if (!contains(rule))
        rules_.push_back(rule);
}

RuleSet &RuleSet::operator|=(const RuleSet &other)
{
    for (const Rule *rule : other.rules_)
        add(rule);
    return *this;
}

RuleSet RuleSet::without(const RuleSet &other) const
{
    RuleSet kept;
    for (const Rule *rule : rules_)
        if (!other.contains(rule))
            kept.add(rule);
    return kept;
}

// With no duplicates on either side, equal sizes and one-way containment are enough: {A, B} equals
// {B, A}.
bool RuleSet::operator==(const RuleSet &other) const
{
    return rules_.size() == other.rules_.size()
        && std::all_of(rules_.begin(), rules_.end(), [&](const Rule *rule) { return other.contains(rule); });
}

} // namespace mapanalyzer
