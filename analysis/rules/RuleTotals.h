#pragma once
#include <cstdint>
#include <utility>
#include <vector>

namespace mapanalyzer {

struct Rule;

// How many findings each rule gave; a rule without any counts 0.
class RuleTotals {
public:
    std::int64_t operator[](const Rule *rule) const
    {
        for (const auto &[counted, total] : totals_)
            if (counted == rule)
                return total;
        return 0;
    }
    void add(const Rule *rule, std::int64_t count = 1)
    {
        for (auto &[counted, total] : totals_)
            if (counted == rule) {
                total += count;
                return;
            }
        totals_.emplace_back(rule, count);
    }
    // Equal when the same rules were counted in the same order, as two runs of one map are.
    bool operator==(const RuleTotals &other) const = default;

private:
    std::vector<std::pair<const Rule *, std::int64_t>> totals_; // a handful of rules: a list beats a map
};

} // namespace mapanalyzer
