#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace mapanalyzer::mapgen {

// Shape of a generated map. Shares are probabilities per primitive, 0 to 1.
struct MapGenParams {
    std::uint64_t seed = 1;
    int primitives = 1000;      // Object elements in all, nested ones included
    int views = 20;             // Container elements in all, the root included
    double dupTags = 0.05;      // tag reused from an earlier primitive
    double dupIds = 0.02;       // id reused from an earlier primitive
    double dupPos = 0.02;       // placed on the spot of an earlier sibling
    double subtyped = 0.1;      // primitives of the subtyped kind with structured tag text
    int nesting = 3;            // deepest level of Objects nested inside Objects (0: none)
    double untagged = 0.05;     // no tag text: no Tag element, or an empty one
    double emptyIds = 0.01;     // id=""
    double caseVariants = 0.01; // tag, id, type or view reference differing only in letter case
    double badAttached = 0.0;   // type 835B4201-... with an Attached child (the walk removes it)
    int scripts = 0;            // script reference lines (LVM_ObjectName and the like)
    bool crlf = false;          // CR LF line ends instead of LF
    bool bom = false;           // UTF-8 byte order mark before the declaration
};

// Receives the map text piece by piece, in order.
using MapSink = std::function<void(std::string_view)>;

// Streams the map for these parameters; the same parameters always give the same bytes.
void writeMap(const MapGenParams &params, const MapSink &sink);

// The whole map as one UTF-8 string.
std::string generateMap(const MapGenParams &params);

// Varied small settings for differential runs: sizes from 0 to maxPrimitives, duplicate
// densities from none to most, records without tag entries, empty tags, case variants.
MapGenParams randomParams(std::uint64_t seed, int maxPrimitives);

} // namespace mapanalyzer::mapgen
