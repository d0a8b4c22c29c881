#pragma once
#include "analysis/ObjectRegistry.h"

#include <vector>

namespace mapanalyzer {

// Orders records exactly as a quicksort with the middle record as pivot and the compare
// "0 when the record shares a tag with the pivot (or is the pivot), else 1" does.
// Within one partition pass the records between I and J never move, and J only stops at
// records sharing a tag with the pivot; so instead of scanning, J jumps to the nearest such
// position through per-tag position sets kept up to date across swaps.
void sortBySharedTag(const ObjectRegistry &registry, std::vector<RecIndex> &recs);

} // namespace mapanalyzer
