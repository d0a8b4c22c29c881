#pragma once
#include "analysis/HiddenLog.h"
#include "analysis/ObjectRegistry.h"
#include "analysis/ViewList.h"
#include "map/MapBinding.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mapanalyzer {

class MapDocument;
class OpcSignalIndex;

// Views nested deeper than this are refused: every view's full name and log line spell out
// its whole path, so a deeper map would cost memory quadratic in its depth.
inline constexpr std::size_t kMaxViewDepth = 1000;

// A primitive of the one type whose view references (Attached, AttachedView) are faulty:
// the repair removes its first Attached and AttachedView. Only one with an Attached counts.
struct FaultyReference {
    pugi::xml_node object;
    RecIndex record;
    bool attached;
};

// Walks a loaded map into the view list and the object registry, and finds the faulty view
// references. The document is only read.
class MapWalker {
public:
    MapWalker(ObjectRegistry &registry, ViewList &views, HiddenLog &log, OpcSignalIndex *signalIndex = nullptr)
        : registry_(registry), views_(views), log_(log), signals_(signalIndex)
    {
    }

    // Walks from the root view of the Configuration element; `source`, when given, is the
    // document it belongs to and tells where each start tag stands.
    void walk(const ConfigurationElement &configuration, const MapDocument *source = nullptr);

    std::vector<FaultyReference> faultyReferences; // in document order
    // The counted ones: records with an Attached element.
    std::vector<RecIndex> countedReferences() const;

private:
    void walkViews(const ContainerElement &root);
    void walkObjects(const ContainerElement &container, const std::string &title, ViewList::Index view);
    void walkObject(const ObjectElement &object, const std::string &title, const std::string &parentTransform,
                     ViewList::Index view, std::vector<std::pair<ObjectElement, std::string>> &pending);
    void AddObject(ObjectRegistry::NewObject &object, const OriginElement &origin, const RectElement &rect);
    ViewList::Index addView(const ContainerElement &container, const std::string &fullName);
    SourcePlace placeOf(const XmlElement &element) const;

    ObjectRegistry &registry_;
    ViewList &views_;
    HiddenLog &log_;
    OpcSignalIndex *signals_;
    const MapDocument *source_ = nullptr;
};

} // namespace mapanalyzer
