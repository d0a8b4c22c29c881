#pragma once
#include "analysis/OpcSignalIndex.h"

#include <string>
#include <string_view>
#include <vector>

namespace mapanalyzer {

// One primitive bound to a signal.
struct SignalHit {
    std::string signal; // the tag text with the full tag GUID
    SignalUse use;
};

enum class SignalMatch {
    Whole, // the signal is the text, in either tag GUID form
    Part,  // the signal holds the text, ignoring letter case, in either tag GUID form
};

// The uses of the matching signals, signals in first-met order. A primitive that several
// walks of the same map put into the index is listed once.
std::vector<SignalHit> findSignalUses(const OpcSignalIndex &index, std::string_view text, SignalMatch match);

} // namespace mapanalyzer
