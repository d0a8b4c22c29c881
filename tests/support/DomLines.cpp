/*
 * Lists a pugixml tree as strings, one per node, by a depth-first walk that appends to one shared
 * vector. The root handed in gets no line itself; its children start at depth 0. Each node is
 * written before its descendants, which gives document order.
 */
#include "support/DomLines.h"

namespace mapanalyzer::test {
namespace {

const char *kindName(pugi::xml_node_type type)
{
    switch (type) {
    case pugi::node_element:
        return "element";
    case pugi::node_pcdata:
        return "text";
    case pugi::node_cdata:
        return "cdata";
    case pugi::node_comment:
        return "comment";
    case pugi::node_pi:
        return "pi";
    default:
        return "other";
    }
}

void addLines(const pugi::xml_node &node, int depth, std::vector<std::string> &lines)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_declaration || child.type() == pugi::node_doctype)
            continue;
        std::string line = std::to_string(depth) + " " + kindName(child.type()) + " <" + child.name() + ">";
        // An element's own value is held back here and written further down as a separate text
        // line.
        if (child.type() != pugi::node_element)
            line += " [" + std::string(child.value()) + "]";
        for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute())
            line += std::string(" ") + a.name() + "=[" + a.value() + "]";
        lines.push_back(line);
        // The embedded text goes one level deeper and ahead of the children: an element at 2 gives
        // its text at 3.
        if (child.type() == pugi::node_element && *child.value())
            lines.push_back(std::to_string(depth + 1) + " text <> [" + child.value() + "]");
        addLines(child, depth + 1, lines);
    }
}

} // namespace

std::vector<std::string> domLines(const pugi::xml_node &root)
{
    std::vector<std::string> lines;
    addLines(root, 0, lines);
    return lines;
}

} // namespace mapanalyzer::test
