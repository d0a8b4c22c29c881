/*
 * Groups uses by signal: add() expands each tag into its full form and files a use under it, and
 * uses() finds the list by that same expanded text.
 */
#include "analysis/OpcSignalIndex.h"

#include "analysis/PrimCatalogue.h"
#include "analysis/TagGuid.h"

namespace mapanalyzer {

void OpcSignalIndex::add(const Guid &type, const std::vector<std::string> &tags, const std::string &vid,
                         const SignalSite &site)
{
    for (const std::string &tag : tags) {
        std::string key = expandTagGuid(tag);
        auto [it, isNew] = uses_.try_emplace(key);
        // try_emplace copied `key`, an lvalue, into the map, so it can be moved into the order
        // list here.
        if (isNew)
            order_.push_back(std::move(key));
        it->second.push_back(SignalUse{type, primitiveName(type), vid, std::string(site.objectId), site.x, site.y, site.place});
    }
}

const std::vector<SignalUse> &OpcSignalIndex::uses(const std::string &signal) const
{
    static const std::vector<SignalUse> none;
    const auto it = uses_.find(signal);
    return it == uses_.end() ? none : it->second;
}

} // namespace mapanalyzer
