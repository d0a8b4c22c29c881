#pragma once
#include <vector>

namespace mapanalyzer {

struct Rule;

// Some rules of a registry, each named by its entry; the registry gives their order.
class RuleSet {
public:
    RuleSet() = default;

    bool contains(const Rule *rule) const;
    void add(const Rule *rule);
    bool empty() const { return rules_.empty(); }

    RuleSet &operator|=(const RuleSet &other);
    friend RuleSet operator|(RuleSet a, const RuleSet &b) { return a |= b; }
    // These rules but those of `other`.
    RuleSet without(const RuleSet &other) const;
    bool operator==(const RuleSet &other) const;

private:
    std::vector<const Rule *> rules_; // each once, in the order added
};

} // namespace mapanalyzer
