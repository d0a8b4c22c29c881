#pragma once
// A parsed XML document as one line per node, for comparing two readings node by node.
#include <pugixml.hpp>

#include <string>
#include <vector>

namespace mapanalyzer::test {

// Depth, kind, name, value and attributes of every node below the document, in document
// order. A text stored as its element's value counts as the element's text child; the XML
// declaration and the DOCTYPE are left out.
std::vector<std::string> domLines(const pugi::xml_node &root);

} // namespace mapanalyzer::test
