#pragma once
// Typed access to the elements of a map file over pugixml nodes. A wrapper copies nothing:
// every getter reads the document, every setter writes it at once. Reading never changes
// the document: an absent attribute or element reads as empty (or as a null element).
#include <pugixml.hpp>

#include <cstdint>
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
    // The element written out as XML markup ("<Origin/>" for an empty Origin).
    std::string xmlText() const;

protected:
    std::string attrText(const char *name) const;
    void setAttrText(const char *name, std::string_view value);
    std::string childText(const char *name) const;
    void setChildText(const char *name, std::string_view value);
    std::int32_t attrInt(const char *name) const;
    std::int32_t childInt(const char *name) const;
    double attrFloat(const char *name) const;
    void setAttrInt(const char *name, std::int32_t value) { setAttrText(name, std::to_string(value)); }
    void setChildInt(const char *name, std::int32_t value) { setChildText(name, std::to_string(value)); }
    void setAttrFloat(const char *name, double value);
    template <class T> T element(const char *name) const { return T(node_.child(name)); }

    pugi::xml_node node_;
};

// The text of an element: none, or exactly one text or CDATA child; anything else fails
// with "Element "%s" does not contain a single text node".
std::string elementText(pugi::xml_node element);
void setElementText(pugi::xml_node element, std::string_view value);

// All direct children of one name, in document order; follows every change of the parent.
template <class Item> class XmlList {
public:
    XmlList() = default;
    XmlList(pugi::xml_node parent, const char *itemName) : parent_(parent), itemName_(itemName) {}

    int count() const
    {
        int n = 0;
        for (pugi::xml_node c = parent_.child(itemName_); c; c = c.next_sibling(itemName_))
            ++n;
        return n;
    }
    Item GetItem(int index) const { return Item(itemNode(index)); }
    pugi::xml_node itemNode(int index) const;
    Item AppendItem() { return Item(parent_.append_child(itemName_)); }
    // Inserts before the parent's child at `index` (all children count); index == count appends.
    Item InsertItem(int index);
    void clear();
    void deleteAt(int index) { parent_.remove_child(itemNode(index)); }
    // Removes the item and gives the index it had, or -1 when it is not an item of the list.
    int remove(const Item &item);

    template <class F> void forEach(F &&f) const
    {
        for (pugi::xml_node c = parent_.child(itemName_); c; c = c.next_sibling(itemName_))
            f(Item(c));
    }

private:
    pugi::xml_node parent_;
    const char *itemName_ = "";
};

[[noreturn]] void throwListIndexError(int index);

template <class Item> pugi::xml_node XmlList<Item>::itemNode(int index) const
{
    int i = 0;
    if (index >= 0)
        for (pugi::xml_node c = parent_.child(itemName_); c; c = c.next_sibling(itemName_), ++i)
            if (i == index)
                return c;
    throwListIndexError(index);
}

template <class Item> Item XmlList<Item>::InsertItem(int index)
{
    int i = 0;
    for (pugi::xml_node c = parent_.first_child(); c; c = c.next_sibling(), ++i)
        if (i == index)
            return Item(parent_.insert_child_before(itemName_, c));
    if (i == index)
        return AppendItem();
    throwListIndexError(index);
}

template <class Item> void XmlList<Item>::clear()
{
    while (pugi::xml_node c = parent_.child(itemName_))
        parent_.remove_child(c);
}

template <class Item> int XmlList<Item>::remove(const Item &item)
{
    int i = 0;
    for (pugi::xml_node c = parent_.child(itemName_); c; c = c.next_sibling(itemName_), ++i)
        if (c == item.node()) {
            parent_.remove_child(c);
            return i;
        }
    return -1;
}

#define MAP_TEXT_ATTR(Name, xml)                                                                   \
    std::string Get##Name() const { return attrText(xml); }                                        \
    void Set##Name(std::string_view v) { setAttrText(xml, v); }
#define MAP_TEXT_CHILD(Name, xml)                                                                  \
    std::string Get##Name() const { return childText(xml); }                                       \
    void Set##Name(std::string_view v) { setChildText(xml, v); }
#define MAP_INT_ATTR(Name, xml)                                                                    \
    std::int32_t Get##Name() const { return attrInt(xml); }                                        \
    void Set##Name(std::int32_t v) { setAttrInt(xml, v); }
#define MAP_INT_CHILD(Name, xml)                                                                   \
    std::int32_t Get##Name() const { return childInt(xml); }                                       \
    void Set##Name(std::int32_t v) { setChildInt(xml, v); }
#define MAP_FLOAT_ATTR(Name, xml)                                                                  \
    double Get##Name() const { return attrFloat(xml); }                                            \
    void Set##Name(double v) { setAttrFloat(xml, v); }
#define MAP_ELEMENT(Type, Name, xml)                                                               \
    Type Get##Name() const { return element<Type>(xml); }

class GridElement : public XmlElement {
public:
    using XmlElement::XmlElement;
    MAP_TEXT_ATTR(Snap, "snap")
};

class OriginElement : public XmlElement {
public:
    using XmlElement::XmlElement;
    MAP_FLOAT_ATTR(X, "x")
    MAP_FLOAT_ATTR(Y, "y")
};

class RectElement : public XmlElement {
public:
    using XmlElement::XmlElement;
    MAP_FLOAT_ATTR(X, "x")
    MAP_FLOAT_ATTR(Y, "y")
    MAP_FLOAT_ATTR(Width, "Width")
    MAP_FLOAT_ATTR(Height, "Height")
};

class FontElement : public XmlElement {
public:
    using XmlElement::XmlElement;
    MAP_TEXT_ATTR(Color, "color")
    MAP_TEXT_CHILD(Height, "Height")
    MAP_INT_CHILD(Weight, "Weight")
    MAP_INT_CHILD(Charset, "Charset")
    MAP_INT_CHILD(OutPrecision, "OutPrecision")
    MAP_INT_CHILD(ClipPrecision, "ClipPrecision")
    MAP_INT_CHILD(Quality, "Quality")
    MAP_INT_CHILD(PitchAndFamily, "PitchAndFamily")
    MAP_TEXT_CHILD(FaceName, "FaceName")
};

class PenElement : public XmlElement {
public:
    using XmlElement::XmlElement;
    MAP_INT_ATTR(Width, "width")
    MAP_TEXT_ATTR(Color, "color")
};

class BrushElement : public XmlElement {
public:
    using XmlElement::XmlElement;
    MAP_TEXT_ATTR(Color, "color")
};

class RadiusElement : public XmlElement {
public:
    using XmlElement::XmlElement;
    MAP_INT_ATTR(X, "x")
    MAP_INT_ATTR(Y, "y")
};

// Delta1 and Delta2 share one form; their coordinates are opaque text.
class DeltaElement : public XmlElement {
public:
    using XmlElement::XmlElement;
    MAP_TEXT_ATTR(X, "x")
    MAP_TEXT_ATTR(Y, "y")
};
using Delta1Element = DeltaElement;
using Delta2Element = DeltaElement;

class NotificationElement : public XmlElement {
public:
    using XmlElement::XmlElement;
    MAP_INT_ATTR(Rows, "rows")
    MAP_INT_ATTR(Cols, "cols")
    MAP_TEXT_CHILD(Pen, "Pen") // a text child here, not a Pen element
    MAP_ELEMENT(BrushElement, Brush, "Brush")
    MAP_ELEMENT(Delta1Element, Delta1, "Delta1")
    MAP_ELEMENT(Delta2Element, Delta2, "Delta2")
};

class PointElement : public XmlElement {
public:
    using XmlElement::XmlElement;
    MAP_INT_ATTR(X, "x")
    MAP_INT_ATTR(Y, "y")
};

// The Points element is itself the list of its Point children.
class PointsElement : public XmlElement {
public:
    explicit PointsElement(pugi::xml_node node = {}) : XmlElement(node), points_(node, "Point") {}
    int count() const { return points_.count(); }
    PointElement GetItem(int index) const { return points_.GetItem(index); }
    PointElement AppendItem() { return points_.AppendItem(); }
    PointElement InsertItem(int index) { return points_.InsertItem(index); }
    XmlList<PointElement> &list() { return points_; }

private:
    XmlList<PointElement> points_;
};

class ObjectElement;
using ObjectElementList = XmlList<ObjectElement>;

class ObjectElement : public XmlElement {
public:
    explicit ObjectElement(pugi::xml_node node = {}) : XmlElement(node) {}
    MAP_TEXT_ATTR(Type, "type")
    MAP_TEXT_ATTR(Subtype, "subtype")
    MAP_TEXT_ATTR(Id, "id")
    MAP_ELEMENT(OriginElement, Origin, "Origin")
    MAP_TEXT_CHILD(SoundFile, "SoundFile")
    // The Tag text, or the DSetJSON text when Tag is empty; SetTag writes Tag only.
    std::string GetTag() const;
    void SetTag(std::string_view v) { setChildText("Tag", v); }
    MAP_ELEMENT(RectElement, Rect, "Rect")
    MAP_TEXT_CHILD(Label, "Label")
    MAP_ELEMENT(FontElement, Font, "Font")
    MAP_TEXT_CHILD(DefaultLabel, "DefaultLabel")
    MAP_TEXT_CHILD(Transformation, "Transformation")
    MAP_INT_CHILD(SensorType, "SensorType")
    ObjectElementList GetObject_() const { return ObjectElementList(node_, "Object"); }
    MAP_INT_CHILD(Priority, "Priority")
    MAP_TEXT_CHILD(AttachedView, "AttachedView")
    MAP_ELEMENT(PenElement, Pen, "Pen")
    MAP_ELEMENT(BrushElement, Brush, "Brush")
    MAP_ELEMENT(RadiusElement, Radius, "Radius")
    MAP_ELEMENT(NotificationElement, Notification, "Notification")
    MAP_ELEMENT(PointsElement, Points, "Points")
};

class ContainerElement;
using ContainerElementList = XmlList<ContainerElement>;

class ContainerElement : public XmlElement {
public:
    explicit ContainerElement(pugi::xml_node node = {}) : XmlElement(node) {}
    MAP_TEXT_ATTR(Id, "id")
    MAP_TEXT_ATTR(Title, "title")
    MAP_TEXT_ATTR(BackgroundColor, "backgroundColor")
    MAP_ELEMENT(GridElement, Grid, "Grid")
    ObjectElementList GetObject_() const { return ObjectElementList(node_, "Object"); }
    ContainerElementList GetContainer() const { return ContainerElementList(node_, "Container"); }
};

class ConfigurationElement : public XmlElement {
public:
    using XmlElement::XmlElement;
    MAP_ELEMENT(ContainerElement, Container, "Container")
};

#undef MAP_TEXT_ATTR
#undef MAP_TEXT_CHILD
#undef MAP_INT_ATTR
#undef MAP_INT_CHILD
#undef MAP_FLOAT_ATTR
#undef MAP_ELEMENT

// The typed root; fails with "Interface not supported" unless the root is named Configuration.
ConfigurationElement GetConfiguration(const pugi::xml_document &document);

} // namespace mapanalyzer
