#pragma once
#include "map/Guid.h"

#include <span>
#include <string>

namespace mapanalyzer {

// One row of the catalogue of known primitive types.
struct TPrimType {
    Guid PrimGuid;
    const char *PrimName;
};
using PPRimType = const TPrimType *;
using PrimArray = std::span<const TPrimType>;

// The eight arrays; the split carries meaning (inventory groups, tag-less types, name lookup).
extern const PrimArray PrimIntercom;
extern const PrimArray PrimDiscrete;
extern const PrimArray PrimControl;
extern const PrimArray PrimIndicator;
extern const PrimArray PrimExtension;
extern const PrimArray PrimVideo;
extern const PrimArray PrimTagless;
extern const PrimArray PrimExtra;

// The name of the first row of `prim` whose GUID equals `guid`, or empty.
std::string GetPN(PrimArray prim, const Guid &guid);
// The display name of a type; the tag-less array is not consulted.
std::string GetPrimName(const Guid &guid);
// True when the type is one of the tag-less types.
bool IsTaglessType(const Guid &guid);
// True for the signal types: intercom and discrete.
bool IsSignalType(const Guid &guid);

} // namespace mapanalyzer
