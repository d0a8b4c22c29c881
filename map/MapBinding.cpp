#include "map/MapBinding.h"

#include "map/MapError.h"

#include <cstring>

namespace mapanalyzer {
namespace {

// Blanks alone are kept in the document, so that a save gives them back, but they are
// read as no text, as the map's reader always has.
bool isBlankText(const char *text)
{
    for (; *text; ++text)
        if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r')
            return false;
    return true;
}

bool isTextNode(pugi::xml_node n) { return n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata; }

// A lone text child may be stored as the element's own value (see MapDocument).
bool hasSingleTextOrNothing(pugi::xml_node element)
{
    const pugi::xml_node first = element.first_child();
    if (*element.value() != '\0')
        return !first;
    return !first || (isTextNode(first) && !first.next_sibling());
}

} // namespace

bool XmlElement::isEmptyElement() const
{
    if (!node_)
        return true;
    if (node_.first_attribute())
        return false;
    const pugi::xml_node first = node_.first_child();
    if (!first)
        return isBlankText(node_.value());
    return first.type() == pugi::node_pcdata && !first.next_sibling() && isBlankText(first.value());
}

std::string elementText(pugi::xml_node element)
{
    if (!element)
        return {};
    if (!hasSingleTextOrNothing(element))
        throw MapError(std::string("Element \"") + element.name() + "\" does not contain a single text node");
    const pugi::xml_node first = element.first_child();
    const char *text = first ? first.value() : element.value();
    if ((!first || first.type() == pugi::node_pcdata) && isBlankText(text))
        return {};
    return text;
}

std::string ObjectElement::tag() const
{
    std::string tag = elementText(node_.child("Tag"));
    if (!tag.empty())
        return tag;
    return elementText(node_.child("DSetJSON"));
}

ConfigurationElement configurationOf(const pugi::xml_document &document)
{
    const pugi::xml_node root = document.document_element();
    if (!root || std::strcmp(root.name(), "Configuration") != 0)
        throw MapError("Interface not supported");
    return ConfigurationElement(root);
}

} // namespace mapanalyzer
