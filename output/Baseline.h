#pragma once
#include "output/MapReport.h"

#include <QByteArray>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace mapanalyzer {

// The findings a team has accepted, recorded by what they involve (map, rule, view path, object
// id, tag) and not by line numbers, so that edits elsewhere in the map keep the record valid.
// Each entry counts how often its primitive appears among the map's findings of its rule, so
// that a pasted copy of a recorded primitive is new. A file of the older format has neither
// maps nor counts; it is still read and matched as it always was.
class Baseline {
public:
    // A baseline file's content; throws std::invalid_argument naming the faulty line. A byte
    // order mark and CRLF line ends are accepted.
    static Baseline parse(const QByteArray &bytes);
    // Whether this first line of a file is a baseline's header line, of either format.
    static bool isHeaderLine(const QByteArray &line);
    // One entry a line, sorted, after a header line; always the current format.
    QByteArray serialize() const;

    // Adds the findings the report shows (left-out rules are not recorded) as `map`'s.
    void record(const MapReport &report, const std::string &map);
    // Marks each finding of the report, read from `map`, new or known. A finding is known
    // while every primitive it involves still has a recorded occurrence for its map and rule;
    // findings are matched in report order, each using up the occurrences it involves.
    void apply(MapReport &report, const std::string &map) const;

    // A file without maps and counts, which matches findings of any map.
    bool olderFormat() const { return older_; }
    std::size_t size() const { return older_ ? olderEntries_.size() : entries_.size(); }

private:
    bool olderKnows(const Finding &finding) const;

    std::map<std::string, std::size_t> entries_; // "map<TAB>rule<TAB>view<TAB>id<TAB>tag" -> count
    std::set<std::string> olderEntries_;          // "rule<TAB>view<TAB>id<TAB>tag"
    bool older_ = false;
};

// What a finding involves, one text per location, each once: what its fingerprint hashes.
std::vector<std::string> fingerprintEntries(const Finding &finding);
// A digest of a finding's entries: equal for the same finding wherever its lines move.
// `occurrence` tells apart identical findings of one map (0 for the first, whose digest is
// that of the entries alone, 1 for the next, ...).
std::string findingFingerprint(const Finding &finding, std::size_t occurrence = 0);
// Each finding's fingerprint with its occurrence among the identical findings before it.
std::vector<std::string> findingFingerprints(const std::vector<Finding> &findings);
// Each finding's occurrence among the identical findings of its report before it.
std::vector<std::size_t> findingOccurrences(const std::vector<Finding> &findings);

} // namespace mapanalyzer
