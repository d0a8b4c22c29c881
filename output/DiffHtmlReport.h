#pragma once
#include "output/DiffSections.h"

#include <ostream>
#include <string>

namespace mapanalyzer {

struct MapComparison;

// `mapcheck diff --format html`: one self-contained page in Russian: the files, the counts, a
// section per view with its changes, and the new and fixed findings as a table.
void writeDiffHtml(std::ostream &out, const MapComparison &diff, const std::string &oldFile,
                   const std::string &newFile, DiffSections sections = {});

} // namespace mapanalyzer
