/*
 * Turns a finding into sorted, tab-separated text entries that can be compared as plain strings.
 * Each location gives one entry, whose fields are escaped so that a tab or line break inside a tag
 * cannot be taken for a separator.
 */
#include "analysis/FindingIdentity.h"

#include <algorithm>

namespace mapanalyzer {

void appendField(std::string &out, std::string_view text)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\\' && c != '\t' && c != '\n' && c != '\r')
            continue;
        out.append(text, start, i - start);
        // A tab between "a" and "b" comes out as a backslash and a "t", so the field stays on one
        // line.
        out += c == '\\' ? "\\\\" : c == '\t' ? "\\t" : c == '\n' ? "\\n" : "\\r";
        start = i + 1;
    }
    out.append(text, start, text.size() - start);
}

namespace {

std::string entry(const Rule *rule, std::string_view view, std::string_view id, std::string_view tag)
{
    std::string text(ruleId(rule));
    text.reserve(text.size() + view.size() + id.size() + tag.size() + 3);
    for (std::string_view field : {view, id, tag}) {
        text += '\t';
        appendField(text, field);
    }
    return text;
}

} // namespace

std::vector<std::string> identityEntries(const Finding &finding)
{
    std::vector<std::string> entries;
    for (const FindingLocation &place : finding.locations)
        entries.push_back(entry(finding.rule, place.viewPath, place.objectId, place.tag));
    // The message takes the tag's field, after an empty view and id.
    if (entries.empty())
        entries.push_back(entry(finding.rule, "", "", finding.message));
    // Sorting makes the result independent of the order of the locations.
    std::sort(entries.begin(), entries.end());
    return entries;
}

} // namespace mapanalyzer
