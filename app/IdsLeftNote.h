#pragma once
#include <QString>
#include <optional>

namespace mapanalyzer {

struct ObjectIdRepairResult;

// What the window says after FixObjID of the identifiers it cannot change, as mapcheck names
// them: one line each, with its line in the map; nothing when there are none.
std::optional<QString> idsLeftNote(const ObjectIdRepairResult &repair);

} // namespace mapanalyzer
