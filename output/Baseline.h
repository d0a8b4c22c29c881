#pragma once
#include "output/MapReport.h"

#include <QByteArray>
#include <set>
#include <string>
#include <vector>

namespace mapanalyzer {

// The findings a team has accepted, recorded by what they involve (rule, view path, object id,
// tag) and not by line numbers, so that edits elsewhere in the map keep the record valid.
class Baseline {
public:
    // The findings the reports show (left-out rules are not recorded).
    static Baseline fromReports(const std::vector<MapReport> &reports);
    // A baseline file's content; throws std::invalid_argument naming the faulty line.
    static Baseline parse(const QByteArray &bytes);
    // Whether this first line of a file is a baseline's header line.
    static bool isHeaderLine(const QByteArray &line);
    // One entry a line, sorted, after a header line.
    QByteArray serialize() const;

    // Known when every primitive or view the finding involves is recorded for its rule.
    bool knows(const Finding &finding) const;
    // Marks each finding of the report new or known.
    void apply(MapReport &report) const;

    std::size_t size() const { return entries_.size(); }

private:
    std::set<std::string> entries_;
};

// What a finding involves, one text per location: the baseline's entries.
std::vector<std::string> fingerprintEntries(const Finding &finding);
// A digest of a finding's entries: equal for the same finding wherever its lines move.
std::string findingFingerprint(const Finding &finding);

} // namespace mapanalyzer
