#include "output/Baseline.h"

#include "output/TextEscape.h"

#include <QCryptographicHash>
#include <algorithm>
#include <stdexcept>

namespace mapanalyzer {

namespace {

constexpr std::string_view kHeader = "# mapcheck baseline 1";

// Fields are separated by tabs; a backslash escapes tabs, line breaks and itself.
std::string escapeField(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

std::string entry(FindingRule rule, std::string_view view, std::string_view id, std::string_view tag)
{
    std::string text(ruleId(rule));
    for (std::string_view field : {view, id, tag})
        text += "\t" + escapeField(field);
    return text;
}

// Checks one line of a baseline file: a known rule id, then three fields.
void checkEntry(const std::string &line, std::size_t number)
{
    const auto fail = [number](const std::string &why) {
        throw std::invalid_argument("line " + std::to_string(number) + ": " + why);
    };
    if (std::count(line.begin(), line.end(), '\t') != 3)
        fail("expected a rule id and three tab-separated fields");
    const std::string rule = line.substr(0, line.find('\t'));
    if (!ruleFromId(rule))
        fail("unknown rule \"" + rule + "\"");
    for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i] == '\\' && (i + 1 == line.size() || std::string_view("\\tnr").find(line[++i]) == std::string_view::npos))
            fail("bad escape");
}

} // namespace

std::vector<std::string> fingerprintEntries(const Finding &finding)
{
    std::vector<std::string> entries;
    for (const FindingLocation &place : finding.locations)
        entries.push_back(entry(finding.rule, place.viewPath, place.objectId, place.tag));
    if (entries.empty()) // nothing located: the finding is known by its text
        entries.push_back(entry(finding.rule, "", "", finding.message));
    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    return entries;
}

std::string findingFingerprint(const Finding &finding)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const std::string &text : fingerprintEntries(finding)) {
        hash.addData(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
        hash.addData(QByteArrayView("\n", 1));
    }
    return hash.result().left(16).toHex().toStdString();
}

Baseline Baseline::fromReports(const std::vector<MapReport> &reports)
{
    Baseline baseline;
    for (const MapReport &report : reports)
        for (const Finding &finding : report.result.findings)
            if (report.shows(finding.rule))
                for (std::string &text : fingerprintEntries(finding))
                    baseline.entries_.insert(std::move(text));
    return baseline;
}

Baseline Baseline::parse(const QByteArray &bytes)
{
    Baseline baseline;
    const std::string text = bytes.toStdString();
    std::size_t start = 0;
    std::size_t number = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        start = end + 1;
        if (++number == 1) {
            if (line != kHeader)
                throw std::invalid_argument("line 1: not a mapcheck baseline (expected \"" + std::string(kHeader) + "\")");
            continue;
        }
        if (line.empty())
            continue;
        checkEntry(line, number);
        baseline.entries_.insert(std::move(line));
    }
    if (number == 0)
        throw std::invalid_argument("the file is empty, not a mapcheck baseline");
    return baseline;
}

bool Baseline::isHeaderLine(const QByteArray &line)
{
    QByteArray text = line;
    if (text.endsWith('\n'))
        text.chop(text.endsWith("\r\n") ? 2 : 1);
    return text == QByteArrayView(kHeader.data(), static_cast<qsizetype>(kHeader.size()));
}

QByteArray Baseline::serialize() const
{
    std::string text(kHeader);
    text += '\n';
    for (const std::string &line : entries_)
        text += line + '\n';
    return QByteArray::fromStdString(text);
}

bool Baseline::knows(const Finding &finding) const
{
    const std::vector<std::string> entries = fingerprintEntries(finding);
    return std::all_of(entries.begin(), entries.end(), [this](const std::string &e) { return entries_.contains(e); });
}

void Baseline::apply(MapReport &report) const
{
    report.baselineApplied = true;
    report.states.clear();
    for (const Finding &finding : report.result.findings)
        report.states.push_back(knows(finding) ? BaselineState::Known : BaselineState::New);
}

} // namespace mapanalyzer
