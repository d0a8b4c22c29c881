#pragma once
#include "analysis/Finding.h"
#include "analysis/ObjectRegistry.h"

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mapanalyzer {

class FindingsReport;

// How a rule's findings hang below its section line in "Обнаруженные неточности".
enum class SectionLayout : std::uint8_t {
    Groups,  // a shared line (the context), then one line per finding
    Paths,   // "~"-separated paths, merged and sorted
    Repairs, // the section line alone, worded by whether the repairs were saved
    Lines,   // one line per finding
};

// What a rule checks, in the words a results viewer shows next to a finding.
struct RuleText {
    std::string_view name;             // PascalCase, as SARIF's rule name
    std::string_view shortDescription; // one sentence
    std::string_view fullDescription;
    std::string_view help;             // what to do about a finding
    std::string_view russianTitle;     // the short description in Russian, as the HTML page shows it
};

// What a detector works on: the searches over the walk's records, and the walk's repairs.
struct RuleInput {
    FindingsReport &report;
    std::span<const RecIndex> repaired; // records whose faulty view references the walk removed
    bool repairsWritten;                // the repairs were saved
};

// The advice most sections give once they list something.
inline constexpr std::string_view kFixInScadaAdvice = " (следует исправить в SCADA)";

// Everything about one rule: a file under analysis/rules/ defines one, RuleRegistry lists it.
struct Rule {
    std::string_view id;    // stable: baselines, SARIF and --disable use it
    FindingLevel level;     // a detector may lower it per finding
    std::string_view title; // the section line before its count
    std::string_view advice; // after the count, when there are findings
    bool countsForExit;     // findings make a run unclean
    bool onByDefault;
    SectionLayout layout;
    RuleText text;
    double progressAfter;   // how far the findings step is once it ran; 0: not reported
    void (*detect)(const RuleInput &input, std::vector<Finding> &out);
    // What the front ends show beside the report: this rule's count as the unbound tags, and
    // FixObjID offered when it found anything.
    bool countsUnboundTags = false;
    bool offersObjectIdFix = false;

    // A finding of this rule at its level, naming `at` first.
    Finding finding(std::string message, FindingLocation at, std::string context = {}, std::uint32_t group = 0) const
    {
        Finding f;
        f.rule = this;
        f.level = level;
        f.message = std::move(message);
        f.context = std::move(context);
        f.group = group;
        f.locations.push_back(std::move(at));
        return f;
    }
};

} // namespace mapanalyzer
