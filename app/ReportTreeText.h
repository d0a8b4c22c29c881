#pragma once
#include "analysis/ReportTree.h"

#include <QString>

#include <string>
#include <vector>

namespace mapanalyzer {

// The report tree as plain text, as the command-line tool prints it: one node per line, two
// blanks per level.
namespace ReportTreeText {

using mapanalyzer::ReportTree;

// Each node with everything below it; each given node starts at the left margin.
QString subtrees(const ReportTree &tree, const std::vector<ReportTree::NodeId> &nodes);
// Each node below the line of its ancestors, with everything below it, indented from the top
// of the report.
QString branches(const ReportTree &tree, const std::vector<ReportTree::NodeId> &nodes);

// The texts from the top of the report down to the node: what makes a node of one run "the
// same node" in the next run's tree.
std::string pathKey(const ReportTree &tree, ReportTree::NodeId node);

} // namespace ReportTreeText

} // namespace mapanalyzer
