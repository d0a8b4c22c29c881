#pragma once
#include "output/DiffSections.h"

#include <ostream>
#include <string>

namespace mapanalyzer {

struct MapComparison;

// `mapcheck diff --format lines`: `NEW:LINE:COL: note: ...` per changed view and primitive,
// `warning:` per new finding, at their places in the new map (1:1 where none is known).
void writeDiffLines(std::ostream &out, const MapComparison &diff, const std::string &newFile,
                    DiffSections sections = {});

} // namespace mapanalyzer
