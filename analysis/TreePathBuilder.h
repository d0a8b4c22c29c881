#pragma once
#include "analysis/ReportTree.h"

#include <string>
#include <vector>

namespace mapanalyzer {

class LocaleCollator;

// Hangs tree paths ("A~B~C") under `parent` as nested nodes, reusing nodes that already
// carry a segment's text. A node found once is cached under a case-insensitive key, so a
// later segment that differs only in letter case reuses it; a node this call created is
// only found by its exact text until then. Gives each path's last node, in the paths' order.
std::vector<ReportTree::NodeId> addPathsToTree(ReportTree &tree, const std::vector<std::string> &paths, ReportTree::NodeId parent,
                    const LocaleCollator &collator);

} // namespace mapanalyzer
