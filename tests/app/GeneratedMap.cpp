/*
 * Turns the generator's text into the bytes that window tests write to a map file.
 */
#include "GeneratedMap.h"

#include "mapgen/MapGenerator.h"

#include <string>

namespace mapanalyzer {

QByteArray generatedMap(std::uint64_t seed, int primitives, int views)
{
    mapanalyzer::mapgen::MapGenParams params;
    params.seed = seed;
    params.primitives = primitives;
    params.views = views;
    params.badAttached = 0.01;
    const std::string text = mapanalyzer::mapgen::generateMap(params);
    // Copies the text with its explicit length, since the string ends with this function.
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace mapanalyzer
