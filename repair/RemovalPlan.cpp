#include "repair/RemovalPlan.h"

#include "map/MapBinding.h"

#include <algorithm>
#include <cstring>

namespace mapanalyzer {
namespace {

bool named(pugi::xml_node n, const char *name) { return std::strcmp(n.name(), name) == 0; }

pugi::xml_node firstElementNamed(pugi::xml_node parent, const char *name)
{
    for (pugi::xml_node child = parent.child(name); child; child = child.next_sibling(name))
        if (child.type() == pugi::node_element)
            return child;
    return {};
}

// The faulty references, sorted so that the walk can ask for each element.
std::vector<pugi::xml_node_struct *> faultyReferences(std::span<const pugi::xml_node> objects)
{
    std::vector<pugi::xml_node_struct *> references;
    for (pugi::xml_node object : objects)
        for (const char *name : {"Attached", "AttachedView"})
            if (pugi::xml_node child = firstElementNamed(object, name))
                references.push_back(child.internal_object());
    std::sort(references.begin(), references.end());
    return references;
}

bool hasEmptyId(pugi::xml_node element)
{
    const pugi::xml_attribute id = element.attribute("id");
    return id && *id.value() == '\0';
}

// The pruning's verdict on an element below the document element, its empty id aside.
bool prunedWhole(pugi::xml_node element, bool emptyId)
{
    if (named(element, "Tag") || named(element, "DSetJSON") || named(element, "Transformation"))
        return elementText(element).empty();
    if (named(element, "Origin")) {
        const pugi::xml_attribute first = element.first_attribute();
        return !first || (emptyId && !first.next_attribute()); // its only attribute, the empty id, goes
    }
    return false;
}

// The node after `n` in document order within `scope`; its children are skipped unless `descend`.
pugi::xml_node nextNode(pugi::xml_node n, pugi::xml_node scope, bool descend)
{
    if (descend && n.first_child())
        return n.first_child();
    while (n != scope && !n.next_sibling())
        n = n.parent();
    return n == scope ? pugi::xml_node() : n.next_sibling();
}

// Elements of the subtree below `element`, the element itself not counted.
std::uint64_t elementsBelow(pugi::xml_node element)
{
    std::uint64_t count = 0;
    for (pugi::xml_node n = element.first_child(); n; n = nextNode(n, element, true))
        count += n.type() == pugi::node_element;
    return count;
}

} // namespace

std::vector<Removal> planRemovals(const pugi::xml_document &document, std::span<const pugi::xml_node> faultyObjects)
{
    const std::vector<pugi::xml_node_struct *> references = faultyReferences(faultyObjects);
    const auto isReference = [&](pugi::xml_node n) {
        return std::binary_search(references.begin(), references.end(), n.internal_object());
    };
    std::vector<Removal> removals;
    const pugi::xml_node root = document.document_element();
    std::uint64_t number = 0; // of the element last met
    // Pre-order over the elements below the root; a removed element's subtree is counted, not visited.
    for (pugi::xml_node n = root.first_child(); n;) {
        bool descend = false;
        if (n.type() == pugi::node_element) {
            ++number;
            const bool emptyId = hasEmptyId(n);
            if (isReference(n) || prunedWhole(n, emptyId)) {
                removals.push_back({number, Removal::Kind::Element});
                number += elementsBelow(n);
            } else {
                if (emptyId)
                    removals.push_back({number, Removal::Kind::IdAttribute});
                descend = true;
            }
        }
        n = nextNode(n, root, descend);
    }
    return removals;
}

} // namespace mapanalyzer
