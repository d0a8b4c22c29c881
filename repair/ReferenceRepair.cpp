/*
 * Deletes view reference children directly in the caller's parsed tree.
 */
#include "repair/ReferenceRepair.h"

namespace mapanalyzer {

void removeFaultyReferences(std::span<const pugi::xml_node> objects)
{
    // A copied node handle still edits the shared tree; absent children are skipped.
    for (pugi::xml_node object : objects)
        for (const char *name : {"Attached", "AttachedView"})
            if (pugi::xml_node child = object.child(name))
                object.remove_child(child);
}

} // namespace mapanalyzer
