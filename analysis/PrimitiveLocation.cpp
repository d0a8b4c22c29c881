#include "analysis/PrimitiveLocation.h"

namespace mapanalyzer {

FindingLocation primitiveLocation(const ObjectRegistry &registry, RecIndex i, TextId tag, const std::string &typeName)
{
    const ObjectRecord &r = registry.rec(i);
    const RecordOrigin &origin = registry.origin(i);
    FindingLocation at;
    at.kind = FindingLocation::Kind::Primitive;
    at.viewPath = registry.text(r.view);
    at.objectId = registry.text(r.id);
    at.typeGuid = registry.text(origin.typeText);
    at.typeName = typeName;
    at.tag = registry.text(tag);
    at.x = r.x;
    at.y = r.y;
    at.width = origin.width;
    at.height = origin.height;
    at.place = origin.place;
    return at;
}

} // namespace mapanalyzer
