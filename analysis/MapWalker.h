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

// Walks a loaded map into the view list and the object registry. The walk removes faulty
// view references (Attached, AttachedView) of one primitive type from the document and
// counts the removed Attached elements in CntBadAttach.
class MapWalker {
public:
    MapWalker(ObjectRegistry &registry, ViewList &views, HiddenLog &log, OpcSignalIndex *signalIndex = nullptr)
        : registry_(registry), views_(views), log_(log), signals_(signalIndex)
    {
    }

    // Walks from the root view of the Configuration element; `source`, when given, is the
    // document it belongs to and tells where each start tag stands.
    void walk(const IXMLConfigurationType &configuration, const MapDocument *source = nullptr);

    std::uint32_t CntBadAttach = 0;
    std::vector<RecIndex> repairedRecords; // the records whose faulty references were removed

private:
    void CheckContainer(const IXMLContainerType &root);
    void CheckObjects(const IXMLContainerType &container, const std::string &title, ViewList::Index view);
    void CheckObject(const IXMLObjectType &object, const std::string &title, const std::string &parentTransform,
                     ViewList::Index view, std::vector<std::pair<IXMLObjectType, std::string>> &pending);
    void AddObject(ObjectRegistry::NewObject &object, const IXMLOriginType &origin, const IXMLRectType &rect);
    ViewList::Index addView(const IXMLContainerType &container, const std::string &fullName);
    SourcePlace placeOf(const XmlElement &element) const;

    ObjectRegistry &registry_;
    ViewList &views_;
    HiddenLog &log_;
    OpcSignalIndex *signals_;
    const MapDocument *source_ = nullptr;
};

} // namespace mapanalyzer
