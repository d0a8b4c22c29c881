/*
 * Converts tag texts between the long and the short form of the tag GUID with one shared replace
 * routine.
 */
#include "analysis/TagGuid.h"

namespace mapanalyzer {
namespace {

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    // The search resumes after the match in the source text, so inserted text is never searched
    // again.
    for (std::size_t hit; (hit = text.find(from, pos)) != std::string_view::npos; pos = hit + from.size()) {
        out.append(text.substr(pos, hit - pos));
        out.append(to);
    }
    out.append(text.substr(pos));
    return out;
}

} // namespace

std::string collapseTagGuid(std::string_view text) { return replaceAll(text, kTagGuidLong, kTagGuidShort); }

std::string expandTagGuid(std::string_view text) { return replaceAll(text, kTagGuidShort, kTagGuidLong); }

} // namespace mapanalyzer
