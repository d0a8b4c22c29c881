/*
 * Reads the text and known children of map elements from pugixml nodes and checks that the root is
 * a Configuration element. An ObjectElement collects its children once, on construction, and tag()
 * then reads their text through elementText, which refuses mixed content. Both configurationOf
 * overloads share one root check and differ only in whether the error can name a place.
 */
#include "map/MapBinding.h"

#include "map/MapDocument.h"
#include "map/MapError.h"

#include <cstring>
#include <functional>
#include <string>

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
    // A value held by the element itself is already its one text, so a child beside it makes the
    // content mixed.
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
    // Without children, text may still sit in the element's own value: <Tag> </Tag> counts as
    // empty, <Tag>a</Tag> does not.
    if (!first)
        return isBlankText(node_.value());
    return first.type() == pugi::node_pcdata && !first.next_sibling() && isBlankText(first.value());
}

std::string_view elementText(pugi::xml_node element)
{
    if (!element)
        return {};
    if (!hasSingleTextOrNothing(element))
        throw subjectError(MapErrorKind::NotSingleText,
                           std::string("Element \"") + element.name() + "\" does not contain a single text node",
                           element.name());
    const pugi::xml_node first = element.first_child();
    const char *text = first ? first.value() : element.value();
    // Only plain text is dropped when blank: a CDATA child of two spaces comes back as those two
    // spaces.
    if ((!first || first.type() == pugi::node_pcdata) && isBlankText(text))
        return {};
    return text;
}

ObjectElement::ObjectElement(pugi::xml_node node) : XmlElement(node)
{
    // Ties an element name to the Children member that receives it, so one loop can fill them all.
    struct Slot {
        const char *name;
        pugi::xml_node Children::*node;
    };
    static constexpr Slot kSlots[] = {
        {"Origin", &Children::origin},
        {"Rect", &Children::rect},
        {"Tag", &Children::tag},
        {"DSetJSON", &Children::dsetJson},
        {"Transformation", &Children::transformation},
        {"AttachedView", &Children::attachedView},
        {"Attached", &Children::attached},
        {"Notification", &Children::notification},
        {"Object", &Children::object},
    };
    // Named as pugixml's child(name) names: any child of that name, as the walk always read.
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        const char *name = child.name();
        for (const Slot &slot : kSlots) {
            // The first letter is compared before the full name to spare strcmp calls; a text node
            // has an empty name and matches no slot.
            if (name[0] == slot.name[0] && std::strcmp(name, slot.name) == 0) {
                pugi::xml_node &found = children_.*slot.node;
                if (!found)
                    found = child;
                break;
            }
        }
    }
}

std::string_view ObjectElement::tag() const
{
    const std::string_view tag = elementText(children_.tag);
    // A missing, empty or blank Tag falls through to DSetJSON, but a Tag with mixed content throws
    // before DSetJSON is looked at.
    if (!tag.empty())
        return tag;
    return elementText(children_.dsetJson);
}

namespace {

ConfigurationElement configurationAt(const pugi::xml_document &document, const std::function<StartTagIndex::Place()> &place)
{
    const pugi::xml_node root = document.document_element();
    if (root && std::strcmp(root.name(), "Configuration") == 0)
        return ConfigurationElement(root);
    const StartTagIndex::Place at = place ? place() : StartTagIndex::Place{};
    const std::string where = at.line ? " at line " + std::to_string(at.line) + ", column " + std::to_string(at.column) : "";
    throw placedAt(subjectError(MapErrorKind::NotAMap,
                                "Interface not supported: the root element" + where + " is <" + root.name()
                                    + ">, not <Configuration>; this is not a map",
                                root.name()),
                   at.line, at.column);
}

} // namespace

ConfigurationElement configurationOf(const pugi::xml_document &document)
{
    return configurationAt(document, {});
}

ConfigurationElement configurationOf(const MapDocument &document)
{
    return configurationAt(document.dom(), [&] { return document.rootPlace(); });
}

} // namespace mapanalyzer
