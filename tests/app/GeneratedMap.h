#pragma once
#include <QByteArray>

#include <cstdint>

namespace mapanalyzer {

// A generated map of this many primitives over `views` views, one in a hundred with a faulty
// view reference, so that a whole run writes the map.
QByteArray generatedMap(std::uint64_t seed, int primitives, int views);

} // namespace mapanalyzer
