#pragma once
#include <pugixml.hpp>

#include <span>

namespace mapanalyzer {

// Removes the faulty view references of each object: its first Attached and its first
// AttachedView element.
void removeFaultyReferences(std::span<const pugi::xml_node> objects);

} // namespace mapanalyzer
