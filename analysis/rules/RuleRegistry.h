#pragma once
#include "analysis/rules/Rule.h"
#include "analysis/rules/RuleSet.h"

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace mapanalyzer {

// The report's top-level line above the rules' sections.
inline constexpr std::string_view kFindingsTitle = "Обнаруженные неточности";

// The one list of rules, in report order: the sections of "Обнаруженные неточности", the
// totals, the exit status, the options and the writers all follow it. A registry is a value;
// a run's options name the one it uses.
class RuleRegistry {
public:
    // Throws std::invalid_argument for a null entry or an id given twice.
    explicit RuleRegistry(std::vector<const Rule *> rules);

    // The rules this program ships with.
    static const RuleRegistry &builtIn();
    // This registry with `rule` after its own rules.
    RuleRegistry with(const Rule &rule) const;

    auto begin() const { return rules_.begin(); }
    auto end() const { return rules_.end(); }
    std::size_t size() const { return rules_.size(); }
    const Rule *operator[](std::size_t i) const { return rules_[i]; }
    // The rule's place in report order; size() for a rule not listed.
    std::size_t indexOf(const Rule *rule) const;
    // The rule with this id; null for an unknown id.
    const Rule *find(std::string_view id) const;

    // Those on by default: the report as it always was.
    RuleSet defaults() const;
    RuleSet all() const;

private:
    std::vector<const Rule *> rules_;
};

// The built-in registry's defaults and whole set, as most callers want them.
inline RuleSet defaultRules() { return RuleRegistry::builtIn().defaults(); }
inline RuleSet allRules() { return RuleRegistry::builtIn().all(); }

} // namespace mapanalyzer
