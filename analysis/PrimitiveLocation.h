#pragma once
#include "analysis/Finding.h"
#include "analysis/ObjectRegistry.h"

#include <string>

namespace mapanalyzer {

// A registered primitive as findings and view drawings tell it: view, id, type, the tag entry
// `tag`, position, size and start tag. `typeName` is its type's catalogue name.
FindingLocation primitiveLocation(const ObjectRegistry &registry, RecIndex i, TextId tag, const std::string &typeName);

} // namespace mapanalyzer
