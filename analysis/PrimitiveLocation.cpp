/*
 * Builds a finding's location from a record and its origin, which share one index. Texts that
 * recur go through the LocationTexts caches, while the object id and the tag are read from the
 * registry each time.
 */
#include "analysis/PrimitiveLocation.h"

namespace mapanalyzer {

const SharedText &LocationTexts::text(TextId id)
{
    auto [at, added] = texts_.try_emplace(id);
    if (added)
        at->second = registry_.text(id);
    return at->second;
}

// The first name given for a group is kept and a later `name` is ignored, so callers must pass the
// same name for a group.
const SharedText &LocationTexts::typeName(std::size_t group, const std::string &name)
{
    auto [at, added] = typeNames_.try_emplace(group);
    if (added)
        at->second = name;
    return at->second;
}

FindingLocation primitiveLocation(const ObjectRegistry &registry, RecIndex i, TextId tag, const std::string &typeName,
                                  LocationTexts &shared)
{
    const ObjectRecord &r = registry.rec(i);
    const RecordOrigin &origin = registry.origin(i);
    FindingLocation at;
    at.kind = FindingLocation::Kind::Primitive;
    at.viewPath = shared.text(r.view);
    at.objectId = registry.text(r.id);
    at.typeGuid = shared.text(origin.typeText);
    at.typeName = shared.typeName(origin.group, typeName);
    at.tag = registry.text(tag);
    at.x = r.x;
    at.y = r.y;
    at.width = origin.width;
    at.height = origin.height;
    at.place = origin.place;
    return at;
}

} // namespace mapanalyzer
