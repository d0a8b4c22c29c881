/*
 * Turns a map outline into one walk result: a registry of primitives, a list of views and the
 * faulty view references. The view traversal adds a view, walks that view's objects, then descends
 * into its sub-views; each object goes to the registry first and from there to the optional signal
 * index and its view's record. Both traversals use explicit stacks instead of recursion, so
 * nesting in the map does not use up the call stack. Errors of the map gain a source place on
 * their way out, the innermost one winning.
 */
#include "analysis/MapWalker.h"

#include "analysis/TagExtraction.h"
#include "map/MapError.h"
#include "map/MapNumbers.h"
#include "analysis/OpcSignalIndex.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>

namespace mapanalyzer {
namespace {

// Walks a map's outline into a MapWalk.
class MapWalker {
public:
    MapWalker(const MapOutline &outline, MapWalk &walk, HiddenLog &log, const WalkContext &context)
        : outline_(outline), walk_(walk), registry_(walk.registry), views_(walk.views), log_(log), context_(context)
    {
    }

    void walk()
    {
        // Has to come before walkViews, which takes the front view as the root and so relies on
        // there being one.
        outline_.requireMap();
        registry_.reserve(outline_.objects.size());
        if (context_.monitor)
            context_.monitor->advance(0.0);
        walkViews();
        if (context_.monitor)
            context_.monitor->advance(1.0);
    }

private:
    void walkViews();
    void walkObjects(std::uint32_t first, const std::string &title, ViewList::Index view);
    void walkObject(const OutlineObject &object, const std::string &title, const std::string &parentTransform,
                    ViewList::Index view, std::vector<std::pair<std::uint32_t, std::string>> &pending);
    void addObject(ObjectRegistry::NewObject &added, const OutlineObject &object);
    ViewList::Index addView(const OutlineView &view, const std::string &fullName);
    std::string_view text(OutlineText t) const { return outline_.text(t); }
    // Runs `step`; an error it throws is placed at `place`, unless it has a place.
    template <typename Step>
    static decltype(auto) placing(TextPlace place, Step &&step);
    // A map has a few dozen types over its many primitives: each key is parsed once.
    const Guid &typeOf(std::string_view key);

    const MapOutline &outline_;
    MapWalk &walk_;
    ObjectRegistry &registry_;
    ViewList &views_;
    HiddenLog &log_;
    const WalkContext &context_;
    std::vector<std::string> tags_; // the object's tags, see walkObject
    // Together with the transparent equality this lets `types_` be searched with a string_view, so
    // a type already met costs no string allocation.
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
    };
    // Keyed by the text as written, so two spellings of one type take two entries.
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

// When the walk throws, the partial result is dropped, but log lines and signal uses already added
// stay with the caller's objects.
MapWalk walkMap(const MapOutline &outline, HiddenLog &log, const WalkContext &context)
{
    MapWalk walk;
    MapWalker(outline, walk, log, context).walk();
    return walk;
}

ViewList::Index MapWalker::addView(const OutlineView &view, const std::string &fullName)
{
    const ViewList::Index added = views_.add(std::string(text(view.title)), fullName, std::string(text(view.id)));
    views_.at(added).place = {view.place.line, view.place.column};
    return added;
}

const Guid &MapWalker::typeOf(std::string_view key)
{
    // The returned reference stays valid as the map grows, since rehashing an unordered_map does
    // not move its elements. The key is parsed before the insertion, so a key whose parsing throws
    // leaves no entry.
    auto it = types_.find(key);
    if (it == types_.end())
        it = types_.try_emplace(std::string(key), Guid::fromKey(key)).first;
    return it->second;
}

// The decltype(auto) return hands a reference from `step` on as a reference. Exceptions other than
// MapError pass through untouched.
template <typename Step>
decltype(auto) MapWalker::placing(TextPlace place, Step &&step)
{
    try {
        return step();
    } catch (const MapError &e) {
        throw placedAt(e, place.line, place.column);
    }
}

void MapWalker::walkViews()
{
    StepMonitor *monitor = context_.monitor;
    const double viewTotal = static_cast<double>(outline_.views.size());
    const OutlineView &root = outline_.views.front();
    const std::string rootTitle(text(root.title));
    log_.add("    " + rootTitle);
    const ViewList::Index rootView = placing(root.place, [&] { return addView(root, rootTitle); });
    walkObjects(root.firstObject, rootTitle, rootView);

    // One frame per open view: the next sub-view to visit, the full-name prefix of its
    // sub-views and the indent of their log lines. Depth-first, as the recursion would go.
    struct Frame {
        std::uint32_t next;
        std::string prefix;
        std::size_t indent;
        ViewList::Index view;
    };
    std::vector<Frame> stack;
    // With root "A", child "B" and grandchild "C", the prefixes "A : " and "A : B : " give the
    // full names "A : B" and "A : B : C". Their log lines are indented by 4 and 8 spaces; the
    // root's own line has 4 as well.
    stack.push_back({root.firstSubView, rootTitle + " : ", 4, rootView});
    while (!stack.empty()) {
        Frame &top = stack.back();
        if (top.next == kNoOutlineEntry) {
            stack.pop_back();
            continue;
        }
        const OutlineView &sub = outline_.views[top.next];
        // Advanced before the descent, so that this frame resumes at the next sibling once the
        // sub-view's frame is popped.
        top.next = sub.next;
        const std::string fullName = top.prefix + std::string(text(sub.title));
        log_.add(std::string(top.indent, ' ') + fullName);
        const ViewList::Index view = placing(sub.place, [&] { return addView(sub, fullName); });
        if (monitor)
            monitor->advance(static_cast<double>(view) / viewTotal);
        views_.at(top.view).subViews.push_back(view);
        walkObjects(sub.firstObject, fullName, view);
        // The root's frame counts as level 1, so with 1000 frames open this sub-view would be
        // level 1001. Its own primitives are already walked by now, so an error in one of them is
        // reported ahead of this one.
        if (stack.size() >= kMaxViewDepth) {
            const std::string limit = std::to_string(kMaxViewDepth);
            throw placedAt(subjectError(MapErrorKind::ViewsTooDeep,
                                        "views are nested more than " + limit + " levels deep", limit),
                           sub.place.line, sub.place.column);
        }
        // The push may reallocate the stack and leave `top` dangling, so nothing may read `top`
        // after it.
        const std::size_t indent = top.indent + 4;
        stack.push_back({sub.firstSubView, fullName + " : ", indent, view});
    }
}

void MapWalker::walkObjects(std::uint32_t first, const std::string &title, ViewList::Index view)
{
    // Objects nest too; an explicit stack keeps document order (parents before their
    // nested objects) without recursion.
    std::vector<std::pair<std::uint32_t, std::string>> pending;
    for (std::uint32_t o = first; o != kNoOutlineEntry; o = outline_.objects[o].next)
        pending.emplace_back(o, std::string());
    // The stack is popped from the back, so the first object in document order has to lie last.
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty()) {
        // Taken out of the stack before the call, because walkObject appends to `pending` and also
        // holds a reference to this entry's transformation.
        const auto next = std::move(pending.back());
        pending.pop_back();
        const OutlineObject &object = outline_.objects[next.first];
        placing(object.place, [&] { walkObject(object, title, next.second, view, pending); });
    }
}

void MapWalker::walkObject(const OutlineObject &object, const std::string &title, const std::string &parentTransform,
                           ViewList::Index view, std::vector<std::pair<std::uint32_t, std::string>> &pending)
{
    const std::string_view key = text(object.key);
    // Reused from object to object: most primitives have one tag, and its text fits the room
    // the previous one left.
    std::vector<std::string> &tags = tags_;
    if (object.subtyped) {
        tags = extractSubtypeTags(key, fieldText(outline_, object.tag));
    } else {
        // Drops extra entries left by a subtyped object. There is one entry even when the tag text
        // is empty.
        tags.resize(1);
        tags.front().assign(fieldText(outline_, object.tag));
    }
    // Works only while `object` is an element of the outline's own array; a copy would give a
    // meaningless index.
    const auto index = static_cast<std::uint32_t>(&object - outline_.objects.data());
    // A bad type key is placed at the type itself; the outer placing in walkObjects then keeps
    // that place instead of the object's start tag.
    const Guid guid = placing(outline_.typePlace(index), [&]() -> const Guid & { return typeOf(key); });
    ObjectRegistry::NewObject added{.type = guid, .tags = tags, .vid = title, .id = text(object.id),
                                    .transformation = parentTransform, .typeText = key, .width = {}, .height = {},
                                    .place = {object.place.line, object.place.column}, .attachedView = {}};
    // The repair removes the first Attached and AttachedView of the faulty kind: the view the
    // object links to is read as it will be after the repair.
    const std::string_view linkedView = fieldText(outline_, object.linkedView);
    added.attachedView = linkedView;
    // Must precede the signal index, which takes the position this call fills in, and the faulty
    // reference, which takes the last record as this object's.
    addObject(added, object);
    if (context_.signalIndex)
        context_.signalIndex->add(guid, tags, title, {added.id, added.x, added.y, added.place});
    // Noted even without an Attached; countedReferences filters those out later.
    if (object.faultyKind)
        walk_.faultyReferences.push_back({static_cast<RecIndex>(registry_.recordCount() - 1), object.attached});
    ViewRecord &container = views_.at(view);
    container.objectTypes.push_back(guid);
    if (object.notification)
        container.linkedViews.emplace_back(linkedView);

    // Only the entries added here are reversed. With C waiting and nested objects n1 and n2, the
    // stack goes from C, n1, n2 to C, n2, n1, so n1 and everything nested in it comes next, then
    // n2, then C.
    const std::size_t firstNested = pending.size();
    for (std::uint32_t nested = object.firstNested; nested != kNoOutlineEntry; nested = outline_.objects[nested].next)
        pending.emplace_back(nested, std::string(fieldText(outline_, object.transformation)));
    std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(firstNested), pending.end());
}

void MapWalker::addObject(ObjectRegistry::NewObject &added, const OutlineObject &object)
{
    // With neither an origin nor a Rect the position stays 0, 0. The Rect is read second, so its
    // position wins when both are present, and only it gives a width and height.
    if (object.hasOrigin) {
        added.x = coordinate(outline_, object, NumberSlot::OriginX);
        added.y = coordinate(outline_, object, NumberSlot::OriginY);
    }
    if (object.hasRect) {
        added.x = coordinate(outline_, object, NumberSlot::RectX);
        added.y = coordinate(outline_, object, NumberSlot::RectY);
        added.width = size(object, NumberSlot::RectWidth);
        added.height = size(object, NumberSlot::RectHeight);
    }
    registry_.addObject(added);
}

} // namespace mapanalyzer
