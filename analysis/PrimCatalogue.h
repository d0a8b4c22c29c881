#pragma once
#include "map/Guid.h"

#include <span>
#include <string>

namespace mapanalyzer {

// One row of the catalogue of known primitive types.
struct CatalogueEntry {
    Guid type;
    const char *name;
};
using CatalogueArray = std::span<const CatalogueEntry>;

// The eight arrays; the split carries meaning (inventory groups, tag-less types, name lookup).
extern const CatalogueArray PrimIntercom;
extern const CatalogueArray PrimDiscrete;
extern const CatalogueArray PrimControl;
extern const CatalogueArray PrimIndicator;
extern const CatalogueArray PrimExtension;
extern const CatalogueArray PrimVideo;
extern const CatalogueArray PrimTagless;
extern const CatalogueArray PrimExtra;

// The name of the first row of `prim` whose GUID equals `guid`, or empty.
std::string catalogueName(CatalogueArray prim, const Guid &guid);
// The display name of a type; the tag-less array is not consulted.
std::string primitiveName(const Guid &guid);
// True when the type is one of the tag-less types.
bool isTaglessType(const Guid &guid);
// True for the signal types: intercom and discrete.
bool isSignalType(const Guid &guid);

} // namespace mapanalyzer
