#pragma once
// Typed, read-only access to the elements of a map file that the walk reads, over pugixml
// nodes. Reading never changes the document: an absent attribute or element reads as empty
// (or as a null element).
#include <pugixml.hpp>

#include <string>
#include <string_view>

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
// The text stays in the document: it lives as long as the document does.
std::string_view elementText(pugi::xml_node element);

class OriginElement : public XmlElement {
public:
    using XmlElement::XmlElement;
};

class RectElement : public XmlElement {
public:
    using XmlElement::XmlElement;
};

// A primitive; each child read is the first child of its name. The children are found in one
// pass when the element is made: a map has a hundred thousand primitives, each read for
// eight children.
class ObjectElement : public XmlElement {
public:
    ObjectElement() = default;
    explicit ObjectElement(pugi::xml_node node);

    std::string_view type() const { return node_.attribute("type").value(); }
    std::string_view subtype() const { return node_.attribute("subtype").value(); }
    std::string_view id() const { return node_.attribute("id").value(); }
    OriginElement origin() const { return OriginElement(children_.origin); }
    RectElement rect() const { return RectElement(children_.rect); }
    // The Tag text, or the DSetJSON text when Tag is empty.
    std::string_view tag() const;
    std::string_view transformation() const { return elementText(children_.transformation); }
    pugi::xml_node attachedView() const { return children_.attachedView; }
    pugi::xml_node attached() const { return children_.attached; }
    pugi::xml_node notification() const { return children_.notification; }
    // The first nested primitive; the others follow as its "Object" siblings.
    pugi::xml_node firstObject() const { return children_.object; }

private:
    struct Children {
        pugi::xml_node origin, rect, tag, dsetJson, transformation, attachedView, attached, notification, object;
    };
    Children children_;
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

class MapDocument;

// The typed root; fails with "Interface not supported" unless the root is named Configuration.
ConfigurationElement configurationOf(const pugi::xml_document &document);
// As above, the failure also giving the root's line and column in the file.
ConfigurationElement configurationOf(const MapDocument &document);

} // namespace mapanalyzer
