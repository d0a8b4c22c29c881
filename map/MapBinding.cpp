#include "map/MapBinding.h"

#include "map/MapError.h"
#include "map/MapNumbers.h"

#include <cstring>
#include <sstream>

namespace mapanalyzer {

// Blanks alone are kept in the document, so that a save gives them back, but they are
// read as no text, as the map's reader always has.
static bool isBlankText(const char *text)
{
    for (; *text; ++text)
        if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r')
            return false;
    return true;
}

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

std::string XmlElement::xmlText() const
{
    if (!node_)
        return {};
    std::ostringstream out;
    node_.print(out, "", pugi::format_raw);
    return out.str();
}

std::string XmlElement::attrText(const char *name) const { return node_.attribute(name).value(); }

void XmlElement::setAttrText(const char *name, std::string_view value)
{
    pugi::xml_attribute attr = node_.attribute(name);
    if (!attr)
        attr = node_.append_attribute(name);
    attr.set_value(std::string(value).c_str());
}

std::string XmlElement::childText(const char *name) const { return elementText(node_.child(name)); }

void XmlElement::setChildText(const char *name, std::string_view value)
{
    pugi::xml_node child = node_.child(name);
    if (!child)
        child = node_.append_child(name);
    setElementText(child, value);
}

std::int32_t XmlElement::attrInt(const char *name) const { return ParseMapInteger(attrText(name)); }

std::int32_t XmlElement::childInt(const char *name) const { return ParseMapInteger(childText(name)); }

double XmlElement::attrFloat(const char *name) const
{
    const std::string text = attrText(name);
    if (text.empty())
        throw MapError("Could not convert variant of type (Null) into type (Double)");
    return ParseMapFloat(text);
}

void XmlElement::setAttrFloat(const char *name, double value) { setAttrText(name, FormatMapFloat(value)); }

static bool isTextNode(pugi::xml_node n)
{
    return n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata;
}

// A lone text child may be stored as the element's own value (see MapDocument).
static bool hasSingleTextOrNothing(pugi::xml_node element)
{
    const pugi::xml_node first = element.first_child();
    if (*element.value() != '\0')
        return !first;
    return !first || (isTextNode(first) && !first.next_sibling());
}

[[noreturn]] static void throwTextNodeError(pugi::xml_node element)
{
    throw MapError(std::string("Element \"") + element.name() + "\" does not contain a single text node");
}

std::string elementText(pugi::xml_node element)
{
    if (!element)
        return {};
    if (!hasSingleTextOrNothing(element))
        throwTextNodeError(element);
    const pugi::xml_node first = element.first_child();
    const char *text = first ? first.value() : element.value();
    if (first && first.type() == pugi::node_pcdata && isBlankText(text))
        return {};
    if (!first && isBlankText(text))
        return {};
    return text;
}

void setElementText(pugi::xml_node element, std::string_view value)
{
    if (!hasSingleTextOrNothing(element))
        throwTextNodeError(element);
    element.text().set(std::string(value).c_str());
}

void throwListIndexError(int index)
{
    throw MapError("List index out of bounds (" + std::to_string(index) + ")");
}

std::string ObjectElement::GetTag() const
{
    std::string tag = childText("Tag");
    if (!tag.empty())
        return tag;
    return childText("DSetJSON");
}

ConfigurationElement GetConfiguration(const pugi::xml_document &document)
{
    const pugi::xml_node root = document.document_element();
    if (!root || std::strcmp(root.name(), "Configuration") != 0)
        throw MapError("Interface not supported");
    return ConfigurationElement(root);
}

} // namespace mapanalyzer
