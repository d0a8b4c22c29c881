/*
 * Keeps a text list of known findings and marks a report's findings as known or new against it.
 * Recording counts identity entries under keys made of the map's name, a tab and the entry; saving
 * writes a key and its count on a line, and parsing reads that back. An older form without map or
 * count is also read, and matched by presence alone. Applying uses up a copy of the counts,
 * finding by finding, so the order of findings decides which of several equal ones are new.
 * Separately, findings get hashed fingerprints and occurrence numbers from the same entries.
 */
#include "output/Baseline.h"

#include "analysis/FindingIdentity.h"

#include <QCryptographicHash>
#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace mapanalyzer {

namespace {

constexpr std::string_view kHeader = "# mapcheck baseline 2";
constexpr std::string_view kOlderHeader = "# mapcheck baseline 1";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string escapeField(std::string_view text)
{
    std::string out;
    appendField(out, text);
    return out;
}

// The closing tab ends the map's name, so the prefix for "town" does not also match the keys of
// "town2".
std::string mapPrefix(const std::string &map) { return escapeField(map) + '\t'; }

[[noreturn]] void failLine(std::size_t number, const std::string &why)
{
    throw std::invalid_argument("line " + std::to_string(number) + ": " + why);
}

void checkEscapes(std::string_view line, std::size_t number)
{
    // A backslash has to be followed by a backslash, t, n or r. The end of the line is tested
    // before ++i reads the next character, and that step also passes over it, so the second of two
    // backslashes does not start a new escape.
    for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i] == '\\' && (i + 1 == line.size() || std::string_view("\\tnr").find(line[++i]) == std::string_view::npos))
            failLine(number, "bad escape");
}

// Checks an entry's fields, `tabs` tab-separated ones after its first, the rule id at `ruleField`.
void checkFields(std::string_view line, std::size_t number, std::size_t tabs, std::size_t ruleField,
                 const std::string &expected)
{
    // The count of tabs comes first because the searches below rely on it: with a tab missing,
    // find would give npos and the rule id would be cut from the wrong place.
    if (static_cast<std::size_t>(std::count(line.begin(), line.end(), '\t')) != tabs)
        failLine(number, "expected " + expected);
    std::size_t start = 0;
    // Each round moves past one field. With ruleField 1, "m", a tab and then the rule id move
    // start from 0 to 2.
    for (std::size_t i = 0; i < ruleField; ++i)
        start = line.find('\t', start) + 1;
    const std::string rule(line.substr(start, line.find('\t', start) - start));
    if (!RuleRegistry::builtIn().find(rule))
        failLine(number, "unknown rule \"" + rule + "\"");
    checkEscapes(line, number);
}

std::size_t parseCount(std::string_view text, std::size_t number)
{
    std::size_t count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    // from_chars takes no leading blank or sign and reports overflow as an error. For "12x" it
    // stops before the x, so the comparison of end turns that down.
    if (error != std::errc() || end != text.data() + text.size() || count == 0)
        failLine(number, "the count \"" + std::string(text) + "\" is not a positive whole number");
    return count;
}

// The file's lines without line ends; a leading byte order mark is dropped.
std::vector<std::string> linesOf(const QByteArray &bytes)
{
    std::string text = bytes.toStdString();
    if (text.starts_with(kByteOrderMark))
        text.erase(0, kByteOrderMark.size());
    std::vector<std::string> lines;
    // A line end at the very end adds no line, while blank lines in between are kept, so that an
    // index plus one is the line's number in the file.
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

} // namespace

std::vector<std::string> fingerprintEntries(const Finding &finding)
{
    std::vector<std::string> entries = identityEntries(finding);
    // Drops repeats that stand next to each other; std::unique does not find equal entries that
    // are apart.
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    return entries;
}

std::string findingFingerprint(const Finding &finding, std::size_t occurrence)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const std::string &text : fingerprintEntries(finding)) {
        // The line feed after each entry keeps the borders in the digest: "ab", "c" and "a", "bc"
        // would otherwise hash alike.
        hash.addData(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
        hash.addData(QByteArrayView("\n", 1));
    }
    // The first occurrence keeps the digest it always had, so results already tracked stay.
    if (occurrence > 0) {
        const std::string text = "#" + std::to_string(occurrence) + "\n";
        hash.addData(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    }
    // Half of the 32-byte digest is kept, which gives 32 hex digits.
    return hash.result().left(16).toHex().toStdString();
}

std::vector<std::string> findingFingerprints(const std::vector<Finding> &findings)
{
    // Counted by the first digest, which stands for the entries without keeping them.
    std::map<std::string, std::size_t> seen;
    std::vector<std::string> prints;
    prints.reserve(findings.size());
    for (const Finding &finding : findings) {
        std::string first = findingFingerprint(finding);
        // Gives the number of earlier findings with this digest, 0 for the first. Of two equal
        // findings the first keeps its plain digest and the second is hashed again with "#1"
        // added.
        const std::size_t occurrence = seen[first]++;
        prints.push_back(occurrence ? findingFingerprint(finding, occurrence) : std::move(first));
    }
    return prints;
}

std::vector<std::size_t> findingOccurrences(const std::vector<Finding> &findings)
{
    // Keyed by the entries themselves, not a digest. Findings A, B, A give 0, 0, 1, in the order
    // of the findings.
    std::map<std::vector<std::string>, std::size_t> seen;
    std::vector<std::size_t> occurrences;
    occurrences.reserve(findings.size());
    for (const Finding &finding : findings)
        occurrences.push_back(seen[fingerprintEntries(finding)]++);
    return occurrences;
}

Baseline Baseline::parse(const QByteArray &bytes)
{
    const std::vector<std::string> lines = linesOf(bytes);
    // A file holding nothing but a byte order mark also counts as empty, since linesOf has dropped
    // the mark.
    if (lines.empty())
        throw std::invalid_argument("the file is empty, not a mapcheck baseline");
    Baseline baseline;
    baseline.older_ = lines[0] == kOlderHeader;
    if (!baseline.older_ && lines[0] != kHeader)
        throw std::invalid_argument("line 1: not a mapcheck baseline (expected \"" + std::string(kHeader) + "\")");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        if (line.empty())
            continue;
        if (baseline.older_) {
            checkFields(line, i + 1, 3, 0, "a rule id and three tab-separated fields");
            // An older line is kept whole, since it has the form of a finding's entry and
            // olderKnows looks it up as such.
            baseline.olderEntries_.insert(line);
            continue;
        }
        checkFields(line, i + 1, 5, 1, "a map, a rule id, a view, an object id, a tag and a count, tab-separated");
        const std::size_t lastTab = line.rfind('\t');
        // The key is the text before the last tab, the same form that record builds. Lines with
        // the same key add up: counts of 2 and 3 make 5.
        baseline.entries_[line.substr(0, lastTab)] += parseCount(std::string_view(line).substr(lastTab + 1), i + 1);
    }
    return baseline;
}

// Takes a single line with or without its LF or CR LF, and accepts either header, as parse does.
bool Baseline::isHeaderLine(const QByteArray &line)
{
    QByteArray text = line;
    if (text.startsWith(QByteArrayView(kByteOrderMark.data(), static_cast<qsizetype>(kByteOrderMark.size()))))
        text.remove(0, static_cast<qsizetype>(kByteOrderMark.size()));
    if (text.endsWith('\n'))
        text.chop(text.endsWith("\r\n") ? 2 : 1);
    return text == QByteArrayView(kHeader.data(), static_cast<qsizetype>(kHeader.size()))
        || text == QByteArrayView(kOlderHeader.data(), static_cast<qsizetype>(kOlderHeader.size()));
}

QByteArray Baseline::serialize() const
{
    std::string text(kHeader);
    text += '\n';
    for (const auto &[key, count] : entries_)
        text += key + '\t' + std::to_string(count) + '\n';
    return QByteArray::fromStdString(text);
}

void Baseline::record(const MapReport &report, const std::string &map)
{
    const std::string prefix = mapPrefix(map);
    // Findings of rules the report does not show are left out. The counts add to those already
    // there, so recording the same report twice doubles them; an entry repeated within one finding
    // counts each time.
    for (const Finding &finding : report.result.findings)
        if (report.shows(finding.rule))
            for (const std::string &text : identityEntries(finding))
                ++entries_[prefix + text];
}

bool Baseline::olderKnows(const Finding &finding) const
{
    const std::vector<std::string> entries = fingerprintEntries(finding);
    return std::all_of(entries.begin(), entries.end(), [this](const std::string &e) { return olderEntries_.contains(e); });
}

void Baseline::apply(MapReport &report, const std::string &map) const
{
    report.baselineApplied = true;
    // The states are rebuilt with one for each finding, in the same order, so that an index fits
    // both lists.
    report.states.clear();
    const std::string prefix = mapPrefix(map);
    std::map<std::string, std::size_t> left; // the map's occurrences not yet matched, by entry
    // Keys are sorted, so those of one map stand together: the loop starts at the first and stops
    // at the first key without the prefix. Counts are copied to leave the baseline unchanged for
    // other maps.
    for (auto it = entries_.lower_bound(prefix); it != entries_.end() && it->first.starts_with(prefix); ++it)
        left.emplace(it->first.substr(prefix.size()), it->second);
    for (const Finding &finding : report.result.findings) {
        if (older_) {
            report.states.push_back(olderKnows(finding) ? BaselineState::Known : BaselineState::New);
            continue;
        }
        std::map<std::string, std::size_t> needed;
        for (const std::string &text : identityEntries(finding))
            ++needed[text];
        // All entries are checked before any count is taken, so a finding that matches in part
        // uses up nothing. An entry the finding holds twice needs a count of 2.
        const bool known = std::all_of(needed.begin(), needed.end(), [&left](const auto &need) {
            const auto it = left.find(need.first);
            return it != left.end() && it->second >= need.second;
        });
        // With a count of 2 and three equal findings of one entry, the count left goes 2, 1, 0:
        // the first two are known and the third is new.
        if (known)
            for (const auto &[text, count] : needed)
                left[text] -= count;
        report.states.push_back(known ? BaselineState::Known : BaselineState::New);
    }
}

} // namespace mapanalyzer
