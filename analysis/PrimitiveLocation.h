#pragma once
#include "analysis/Finding.h"
#include "analysis/ObjectRegistry.h"

#include <string>
#include <unordered_map>

namespace mapanalyzer {

// The texts that many locations repeat (view names, types and their catalogue names), made
// once per run so that the locations share them.
class LocationTexts {
public:
    explicit LocationTexts(const ObjectRegistry &registry) : registry_(registry) {}

    const SharedText &text(TextId id);
    const SharedText &typeName(std::size_t group, const std::string &name);

private:
    const ObjectRegistry &registry_;
    std::unordered_map<TextId, SharedText> texts_;
    std::unordered_map<std::size_t, SharedText> typeNames_;
};

// A registered primitive as findings and view drawings tell it: view, id, type, the tag entry
// `tag`, position, size and start tag. `typeName` is its type's catalogue name.
FindingLocation primitiveLocation(const ObjectRegistry &registry, RecIndex i, TextId tag, const std::string &typeName,
                                  LocationTexts &shared);

} // namespace mapanalyzer
