#include "analysis/MapWalker.h"

#include "analysis/TagExtraction.h"
#include "map/MapDocument.h"
#include "map/MapError.h"
#include "map/MapNumbers.h"
#include "analysis/OpcSignalIndex.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>

namespace mapanalyzer {
namespace {

constexpr std::string_view kAttachedRepairKind = "835B4201-A874-4E62-811C-370F9E4D93CF";

// A coordinate attribute truncated toward zero; empty and non-numeric values fail.
std::int32_t coordinate(const XmlElement &element, const char *name)
{
    const char *text = element.node().attribute(name).value();
    if (*text == '\0')
        throw kindError(MapErrorKind::NoNumber, "Could not convert variant of type (Null) into type (Double)");
    return truncateMapFloat(text);
}

// A size attribute for the findings: never fails the run, so a value that is not a number
// is left out.
std::optional<std::int32_t> size(const XmlElement &element, const char *name)
{
    const char *text = element.node().attribute(name).value();
    if (*text == '\0')
        return std::nullopt;
    try {
        return truncateMapFloat(text);
    } catch (const MapError &) {
        return std::nullopt;
    }
}


std::size_t countViews(const pugi::xml_node root)
{
    std::size_t count = 1;
    std::vector<pugi::xml_node> open{root};
    while (!open.empty()) {
        const pugi::xml_node view = open.back();
        open.pop_back();
        for (pugi::xml_node sub = view.child("Container"); sub; sub = sub.next_sibling("Container")) {
            ++count;
            open.push_back(sub);
        }
    }
    return count;
}

// Walks a loaded map into a MapWalk.
class MapWalker {
public:
    MapWalker(MapWalk &walk, HiddenLog &log, const WalkContext &context)
        : walk_(walk), registry_(walk.registry), views_(walk.views), log_(log), context_(context)
    {
    }

    void walk(const ConfigurationElement &configuration)
    {
        // A Configuration without a Container is walked as one empty root view.
        const ContainerElement root = configuration.rootView();
        if (context_.source) // its start tags are nearly all objects
            registry_.reserve(context_.source->startTags().size());
        if (context_.monitor) {
            viewTotal_ = countViews(root.node());
            context_.monitor->advance(0.0);
        }
        walkViews(root);
        if (context_.monitor)
            context_.monitor->advance(1.0);
    }

private:
    void walkViews(const ContainerElement &root);
    void walkObjects(const ContainerElement &container, const std::string &title, ViewList::Index view);
    void walkObject(const ObjectElement &object, const std::string &title, const std::string &parentTransform,
                    ViewList::Index view, std::vector<std::pair<ObjectElement, std::string>> &pending);
    void addObject(ObjectRegistry::NewObject &object, const OriginElement &origin, const RectElement &rect);
    ViewList::Index addView(const ContainerElement &container, const std::string &fullName);
    SourcePlace placeOf(const XmlElement &element) const;
    // Runs `step`; an error it throws is placed at `element`'s start tag, unless it has a place.
    template <typename Step>
    decltype(auto) placing(const XmlElement &element, Step &&step) const;
    // A map has a few dozen types over its many primitives: each key is parsed once.
    const Guid &typeOf(std::string_view key);

    MapWalk &walk_;
    ObjectRegistry &registry_;
    ViewList &views_;
    HiddenLog &log_;
    const WalkContext &context_;
    std::size_t viewTotal_ = 0;
    std::vector<std::string> tags_; // the object's tags, see walkObject
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
    };
    std::unordered_map<std::string, Guid, KeyHash, std::equal_to<>> types_;
};

} // namespace

std::vector<RecIndex> MapWalk::countedReferences() const
{
    std::vector<RecIndex> counted;
    for (const FaultyReference &f : faultyReferences)
        if (f.attached)
            counted.push_back(f.record);
    return counted;
}

MapWalk walkMap(const ConfigurationElement &configuration, HiddenLog &log, const WalkContext &context)
{
    MapWalk walk;
    MapWalker(walk, log, context).walk(configuration);
    return walk;
}

ViewList::Index MapWalker::addView(const ContainerElement &container, const std::string &fullName)
{
    const ViewList::Index view = views_.add(container.title(), fullName, container.id());
    views_.at(view).place = placeOf(container);
    return view;
}

const Guid &MapWalker::typeOf(std::string_view key)
{
    auto it = types_.find(key);
    if (it == types_.end())
        it = types_.try_emplace(std::string(key), Guid::fromKey(key)).first;
    return it->second;
}

SourcePlace MapWalker::placeOf(const XmlElement &element) const
{
    if (!context_.source)
        return {};
    const StartTagIndex::Place place = context_.source->placeOf(element.node());
    return {place.line, place.column};
}

template <typename Step>
decltype(auto) MapWalker::placing(const XmlElement &element, Step &&step) const
{
    try {
        return step();
    } catch (const MapError &e) {
        const SourcePlace place = placeOf(element);
        throw placedAt(e, place.line, place.column);
    }
}

void MapWalker::walkViews(const ContainerElement &root)
{
    StepMonitor *monitor = context_.monitor;
    const std::string rootTitle = placing(root, [&] { return root.title(); });
    log_.add("    " + rootTitle);
    const ViewList::Index rootView = placing(root, [&] { return addView(root, rootTitle); });
    walkObjects(root, rootTitle, rootView);

    // One frame per open view: the next sub-view to visit, the full-name prefix of its
    // sub-views and the indent of their log lines. Depth-first, as the recursion would go.
    struct Frame {
        pugi::xml_node next;
        std::string prefix;
        std::size_t indent;
        ViewList::Index view;
    };
    std::vector<Frame> stack;
    stack.push_back({root.node().child("Container"), rootTitle + " : ", 4, rootView});
    while (!stack.empty()) {
        Frame &top = stack.back();
        if (!top.next) {
            stack.pop_back();
            continue;
        }
        const ContainerElement sub(top.next);
        top.next = top.next.next_sibling("Container");
        const std::string fullName = top.prefix + placing(sub, [&] { return sub.title(); });
        log_.add(std::string(top.indent, ' ') + fullName);
        const ViewList::Index view = placing(sub, [&] { return addView(sub, fullName); });
        if (monitor)
            monitor->advance(static_cast<double>(view) / static_cast<double>(viewTotal_));
        views_.at(top.view).subViews.push_back(view);
        walkObjects(sub, fullName, view);
        if (stack.size() >= kMaxViewDepth) {
            const std::string limit = std::to_string(kMaxViewDepth);
            const SourcePlace place = views_.at(view).place;
            throw placedAt(subjectError(MapErrorKind::ViewsTooDeep,
                                        "views are nested more than " + limit + " levels deep", limit),
                           place.line, place.column);
        }
        const std::size_t indent = top.indent + 4;
        stack.push_back({sub.node().child("Container"), fullName + " : ", indent, view});
    }
}

void MapWalker::walkObjects(const ContainerElement &container, const std::string &title, ViewList::Index view)
{
    // Objects nest too; an explicit stack keeps document order (parents before their
    // nested objects) without recursion.
    std::vector<std::pair<ObjectElement, std::string>> pending;
    std::vector<pugi::xml_node> top;
    for (pugi::xml_node o = container.node().child("Object"); o; o = o.next_sibling("Object"))
        top.push_back(o);
    for (auto it = top.rbegin(); it != top.rend(); ++it)
        pending.emplace_back(ObjectElement(*it), std::string());
    while (!pending.empty()) {
        const auto next = std::move(pending.back());
        pending.pop_back();
        placing(next.first, [&] { walkObject(next.first, title, next.second, view, pending); });
    }
}

void MapWalker::walkObject(const ObjectElement &O, const std::string &title, const std::string &parentTransform,
                            ViewList::Index view, std::vector<std::pair<ObjectElement, std::string>> &pending)
{
    const std::string_view type = O.type();
    std::string_view key;
    // Reused from object to object: most primitives have one tag, and its text fits the room
    // the previous one left.
    std::vector<std::string> &tags = tags_;
    if (type == kSubtypedKind) {
        key = O.subtype();
        tags = extractSubtypeTags(key, O.tag());
    } else {
        key = type;
        tags.resize(1);
        tags.front().assign(O.tag());
    }
    const RectElement rect = O.rect();
    const std::string_view id = O.id();
    const OriginElement origin = O.origin();
    const Guid guid = typeOf(key);
    ObjectRegistry::NewObject object{.type = guid, .tags = tags, .vid = title, .id = id,
                                     .transformation = parentTransform, .typeText = key, .width = {}, .height = {},
                                     .place = placeOf(O), .attachedView = {}};
    // The repair removes the first Attached and AttachedView of this type: the view the
    // object links to is read as it will be after the repair.
    pugi::xml_node linked = O.attachedView();
    const bool faulty = key == kAttachedRepairKind;
    if (faulty)
        linked = linked.next_sibling("AttachedView");
    const std::string_view linkedView = elementText(linked);
    object.attachedView = linkedView;
    addObject(object, origin, rect);
    if (context_.signalIndex)
        context_.signalIndex->add(guid, tags, title, {object.id, object.x, object.y, object.place});
    if (faulty)
        walk_.faultyReferences.push_back({O.node(), static_cast<RecIndex>(registry_.recordCount() - 1),
                                    static_cast<bool>(O.attached())});
    ViewRecord &container = views_.at(view);
    container.objectTypes.push_back(guid);
    if (O.notification())
        container.linkedViews.emplace_back(linkedView);

    const std::size_t firstNested = pending.size();
    for (pugi::xml_node nested = O.firstObject(); nested; nested = nested.next_sibling("Object"))
        pending.emplace_back(ObjectElement(nested), std::string(O.transformation()));
    std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(firstNested), pending.end());
}

void MapWalker::addObject(ObjectRegistry::NewObject &object, const OriginElement &origin, const RectElement &rect)
{
    if (!origin.isEmptyElement()) {
        object.x = coordinate(origin, "x");
        object.y = coordinate(origin, "y");
    }
    if (!rect.isEmptyElement()) {
        object.x = coordinate(rect, "x");
        object.y = coordinate(rect, "y");
        object.width = size(rect, "Width");
        object.height = size(rect, "Height");
    }
    registry_.addObject(object);
}

} // namespace mapanalyzer
