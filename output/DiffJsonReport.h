#pragma once
#include "output/DiffSections.h"

#include <ostream>
#include <string>

namespace mapanalyzer {

struct MapComparison;

// `mapcheck diff --format json`: the comparison as one JSON object (the README's
// "mapcheck diff" schema).
void writeDiffJson(std::ostream &out, const MapComparison &diff, const std::string &oldFile,
                   const std::string &newFile, DiffSections sections = {});

} // namespace mapanalyzer
