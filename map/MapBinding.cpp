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

// Keeps the first child of a name.
void keepFirst(pugi::xml_node &slot, pugi::xml_node child)
{
    if (!slot)
        slot = child;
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

ObjectElement::ObjectElement(pugi::xml_node node) : XmlElement(node)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const char *name = child.name();
        switch (name[0]) {
        case 'T':
            if (std::strcmp(name, "Tag") == 0)
                keepFirst(tag_, child);
            else if (std::strcmp(name, "Transformation") == 0)
                keepFirst(transformation_, child);
            break;
        case 'D':
            if (std::strcmp(name, "DSetJSON") == 0)
                keepFirst(dataSet_, child);
            break;
        case 'O':
            if (std::strcmp(name, "Origin") == 0)
                keepFirst(origin_, child);
            break;
        case 'R':
            if (std::strcmp(name, "Rect") == 0)
                keepFirst(rect_, child);
            break;
        case 'A':
            if (std::strcmp(name, "AttachedView") == 0)
                keepFirst(attachedView_, child);
            else if (std::strcmp(name, "Attached") == 0)
                keepFirst(attached_, child);
            break;
        case 'N':
            if (std::strcmp(name, "Notification") == 0)
                keepFirst(notification_, child);
            break;
        default:
            break;
        }
    }
}

std::string ObjectElement::tag() const
{
    std::string tag = elementText(tag_);
    if (!tag.empty())
        return tag;
    return elementText(dataSet_);
}

ConfigurationElement configurationOf(const pugi::xml_document &document)
{
    const pugi::xml_node root = document.document_element();
    if (!root || std::strcmp(root.name(), "Configuration") != 0)
        throw MapError("Interface not supported");
    return ConfigurationElement(root);
}

} // namespace mapanalyzer
