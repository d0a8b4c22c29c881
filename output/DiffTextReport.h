#pragma once
#include "output/DiffSections.h"

#include <ostream>
#include <string>

namespace mapanalyzer {

struct MapComparison;

// `mapcheck diff --format text`: "Сравнение карт: OLD → NEW", then the comparison's tree
// (DiffTree.h) one line a node, two blanks a level under the heading, in Russian.
void writeDiffText(std::ostream &out, const MapComparison &diff, const std::string &oldFile,
                   const std::string &newFile, DiffSections sections = {});

} // namespace mapanalyzer
