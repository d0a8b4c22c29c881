#pragma once
// Typed, read-only access to the elements of a map file that the walk reads, over pugixml
// nodes. Reading never changes the document: an absent attribute or element reads as empty
// (or as a null element).
#include <pugixml.hpp>

#include <string>

namespace mapanalyzer {

class XmlElement {
public:
    XmlElement() = default;
    explicit XmlElement(pugi::xml_node node) : node_(node) {}

    pugi::xml_node node() const { return node_; }
    bool isNull() const { return !node_; }
    // True for an element without attributes and child nodes (and for a null element).
    bool isEmptyElement() const;

protected:
    std::string attrText(const char *name) const { return node_.attribute(name).value(); }

    pugi::xml_node node_;
};

// The text of an element: none, or exactly one text or CDATA child; anything else fails
// with "Element "%s" does not contain a single text node". Blanks alone read as no text.
std::string elementText(pugi::xml_node element);

class OriginElement : public XmlElement {
public:
    using XmlElement::XmlElement;
};

class RectElement : public XmlElement {
public:
    using XmlElement::XmlElement;
};

// A primitive; each child read is the first child of its name.
class ObjectElement : public XmlElement {
public:
    using XmlElement::XmlElement;

    std::string type() const { return attrText("type"); }
    std::string subtype() const { return attrText("subtype"); }
    std::string id() const { return attrText("id"); }
    OriginElement origin() const { return OriginElement(node_.child("Origin")); }
    RectElement rect() const { return RectElement(node_.child("Rect")); }
    // The Tag text, or the DSetJSON text when Tag is empty.
    std::string tag() const;
    std::string transformation() const { return elementText(node_.child("Transformation")); }
    pugi::xml_node attachedView() const { return node_.child("AttachedView"); }
    pugi::xml_node attached() const { return node_.child("Attached"); }
    pugi::xml_node notification() const { return node_.child("Notification"); }
};

// A view.
class ContainerElement : public XmlElement {
public:
    using XmlElement::XmlElement;
    std::string id() const { return attrText("id"); }
    std::string title() const { return attrText("title"); }
};

class ConfigurationElement : public XmlElement {
public:
    using XmlElement::XmlElement;
    // The root view: the first Container child (a null element when there is none).
    ContainerElement rootView() const { return ContainerElement(node_.child("Container")); }
};

// The typed root; fails with "Interface not supported" unless the root is named Configuration.
ConfigurationElement configurationOf(const pugi::xml_document &document);

} // namespace mapanalyzer
