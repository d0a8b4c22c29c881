#include "map/OutlineBuilder.h"

#include "map/AttributePlace.h"
#include "map/ConformingXmlReader.h"
#include "map/Guid.h"
#include "map/MapError.h"
#include "map/MapNumbers.h"
#include "map/PrimitiveKinds.h"
#include "map/StartTagPlaces.h"
#include "map/TextPlaceCounter.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace mapanalyzer {
namespace {


// The element names the walk and the clean-up read.
enum class Name : std::uint8_t {
    Other,
    Configuration,
    Container,
    Object,
    Origin,
    Rect,
    Tag,
    DSetJSON,
    Transformation,
    AttachedView,
    Attached,
    Notification,
};

// The comparison is case-sensitive and takes the name as written, prefix included; an unlisted
// name gives Other. Comparing the first character spares most calls of strcmp.
Name nameOf(const char *name)
{
    struct Entry {
        const char *text;
        Name name;
    };
    static constexpr Entry kNames[] = {
        {"Object", Name::Object},           {"Origin", Name::Origin},
        {"Rect", Name::Rect},               {"Tag", Name::Tag},
        {"DSetJSON", Name::DSetJSON},       {"Transformation", Name::Transformation},
        {"AttachedView", Name::AttachedView}, {"Attached", Name::Attached},
        {"Notification", Name::Notification}, {"Container", Name::Container},
        {"Configuration", Name::Configuration},
    };
    for (const Entry &entry : kNames)
        if (name[0] == entry.text[0] && std::strcmp(name, entry.text) == 0)
            return entry.name;
    return Name::Other;
}

TextFault faultOf(Name name)
{
    switch (name) {
    case Name::Tag: return TextFault::Tag;
    case Name::DSetJSON: return TextFault::DSetJSON;
    case Name::Transformation: return TextFault::Transformation;
    // Stands for AttachedView: the other elements whose text is read are the three above, and an
    // Origin or Rect is tested for emptiness without asking for a fault.
    default: return TextFault::AttachedView;
    }
}

// Origin and Rect belong here although their text is not kept: whether they hold anything decides
// if they count as present.
bool holdsText(Name name)
{
    return name == Name::Tag || name == Name::DSetJSON || name == Name::Transformation || name == Name::AttachedView
        || name == Name::Origin || name == Name::Rect;
}

bool isBlank(std::string_view text)
{
    // Empty text is blank too. These four are XML's white space; a no-break space counts as
    // content.
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

// The array holds names and values in turn and ends with a null name. A null result means the
// attribute is missing, which differs from one that is present with an empty value.
const char *attribute(const char **attributes, const char *name)
{
    for (const char **a = attributes; *a; a += 2)
        if (std::strcmp(a[0], name) == 0)
            return a[1];
    return nullptr;
}

// The child nodes an element holds, as far as its text is concerned: a text of blanks alone
// between other nodes is layout and does not count, however its blanks are written.
struct Content {
    enum class Single : std::uint8_t { Text, Cdata, Other };
    // None, one and more than one are the cases told apart, so counting stops at 2 and the small
    // counter cannot wrap.
    std::uint8_t items = 0; // counted up to 2
    Single single = Single::Other;
    // Meaningful while `items` is 1; with more items the element is a fault or not empty, and its
    // text is not looked at.
    std::uint32_t textStart = 0; // the single item's text in the scratch store
    std::uint32_t textEnd = 0;
    // A run is the text between two other nodes, which may arrive in several events. It is open
    // from its first piece until closeRun().
    bool runOpen = false;
    // Set once a piece holds something other than blanks or comes from a reference; a run that
    // ends without it is thrown away.
    bool runCounts = false;
    std::uint32_t runStart = 0;
    bool inCdata = false;
    std::uint32_t cdataStart = 0;

    void add(Single kind, std::uint32_t start = 0, std::uint32_t end = 0)
    {
        if (items < 2)
            ++items;
        single = kind;
        textStart = start;
        textEnd = end;
    }
};

// The walk's part an element plays.
enum class Role : std::uint8_t { Other, Configuration, View, Object, Slot };

struct Frame {
    Role role = Role::Other;
    Name name = Name::Other;
    bool tracksText = false;
    bool reference = false;   // the clean-up removes it whole, whatever it holds
    bool emptyId = false;
    std::uint8_t attributeCount = 0; // counted up to 2
    std::uint64_t number = 0;
    ElementSpan span; // where the element stands, for the clean-up's cuts
    TextPlace place;  // of an element that holds a text, for the errors about it
    // Length of the removal list when the element opened; entries from here on belong to the
    // element or its content.
    std::size_t removalMark = 0;
    std::uint32_t index = kNoOutlineEntry; // the view or object; for a slot, its object
    Content content;
    // A view's or object's children, as they are linked in.
    std::uint32_t lastObject = kNoOutlineEntry;
    std::uint32_t lastSubView = kNoOutlineEntry;
    // An object's children the walk reads, as far as they have come.
    struct ChildrenRead {
        bool origin = false, rect = false, tag = false, dsetJson = false, transformation = false;
        // Counts instructions as well as elements, up to 2. The clean-up's reference below is a
        // separate matter, as elements alone can be one.
        std::uint8_t attachedViews = 0;
        bool attachedElement = false, attachedViewElement = false; // the clean-up's references
        bool faultyKind = false;
        // Held here until the object ends, because its children may come in any order and the
        // choice between them needs them all.
        OutlineField tagText, dsetJsonText, firstLinked, secondLinked;
    };
    ChildrenRead children;
    Name slot = Name::Other; // for a slot: which child it is
    std::uint8_t linkedSlot = 0; // for an AttachedView slot: 1 or 2
};

class OutlineBuilder final : public XmlEvents {
public:
    OutlineBuilder(QByteArrayView bytes, const std::string &encoding, MapOutline &outline,
                   const OutlineProgress &progress)
        : bytes_(bytes), encoding_(encoding), places_(bytes, encoding), outline_(outline), progress_(progress)
    {
    }

    void startElement(const char *name, const char **attributes, const XmlCursor &cursor) override
    {
        const Name kind = nameOf(name);
        Frame frame;
        frame.name = kind;
        frame.number = elements_++;
        frame.span.start = cursor.offset();
        frame.span.startTagEnd = cursor.eventEnd();
        if (!frames_.empty())
            childMet(frames_.back());
        for (const char **a = attributes; *a; a += 2) {
            if (frame.attributeCount < 2)
                ++frame.attributeCount;
            if (a[0][0] == 'i' && a[0][1] == 'd' && a[0][2] == '\0' && !frame.emptyId)
                frame.emptyId = a[1][0] == '\0';
        }
        frame.tracksText = holdsText(kind);
        if (frame.tracksText)
            frame.place = cursor.place();
        if (frames_.empty()) {
            outline_.rootName = name;
            outline_.rootPlace = rootPlace(cursor.offset());
            frame.role = kind == Name::Configuration ? Role::Configuration : Role::Other;
        } else {
            placeInWalk(frames_.back(), frame, kind, attributes, cursor);
            planRemovalAtStart(frame);
        }
        if (frame.tracksText)
            scratch_.clear();
        frames_.push_back(frame);
    }

    void endElement(const XmlCursor &cursor) override
    {
        Frame &frame = frames_.back();
        // Keeps the span from ending before its own start tag does.
        frame.span.end = std::max(frame.span.startTagEnd, cursor.eventEnd());
        // A last run has no following node to close it, and both the removal plan and the slot
        // need the final count.
        closeRun(frame);
        // The document element itself is never listed for removal.
        if (frames_.size() > 1)
            planRemovalAtEnd(frame);
        // The parent frame is the object this child belongs to, since a slot is given to direct
        // children of an object only.
        if (frame.role == Role::Slot)
            fillSlot(frames_[frames_.size() - 2], frame);
        else if (frame.role == Role::Object)
            finishObject(frame);
        frames_.pop_back();
    }

    void characters(std::string_view text, const XmlCursor &) override
    {
        Frame &frame = frames_.back();
        if (!frame.tracksText)
            return;
        Content &content = frame.content;
        if (content.inCdata) {
            append(text);
            return;
        }
        if (!content.runOpen) {
            content.runOpen = true;
            content.runCounts = false;
            content.runStart = static_cast<std::uint32_t>(scratch_.size());
        }
        if (!content.runCounts)
            content.runCounts = !isBlank(text);
        append(text);
    }

    void startCdata() override
    {
        Frame &frame = frames_.back();
        if (!frame.tracksText)
            return;
        // Text before the section is a node of its own, so "a<![CDATA[b]]>" makes two items and a
        // fault.
        closeRun(frame);
        frame.content.inCdata = true;
        frame.content.cdataStart = static_cast<std::uint32_t>(scratch_.size());
    }

    void endCdata() override
    {
        Frame &frame = frames_.back();
        if (!frame.tracksText)
            return;
        frame.content.inCdata = false;
        frame.content.add(Content::Single::Cdata, frame.content.cdataStart, static_cast<std::uint32_t>(scratch_.size()));
    }

    void comment(const char *) override
    {
        // A comment inside a Tag is a node too: with text beside it, or even alone, the Tag no
        // longer holds a single text.
        if (!frames_.empty())
            childMet(frames_.back());
    }

    // An instruction is a node inside a text, never an element, whatever its target.
    void processingInstruction(const char *, const char *) override
    {
        if (!frames_.empty())
            childMet(frames_.back());
    }

    // Finds the start tags before the parser gets there, so that startTagPlace() can take them
    // during the events.
    void willRead(qsizetype end) override { places_.scan(end); }

    void progress(qsizetype bytesRead) override
    {
        // The start tags are found a little ahead of the reading; only the root's place is
        // counted from the start, when the root is met.
        constexpr qsizetype kMargin = 4096;
        // With the root known, 10000 bytes read allow the first 5904 to go; at 3000 bytes the
        // result stays 0.
        if (progress_)
            progress_(bytesRead, outline_.rootName.empty() ? 0 : std::max<qsizetype>(0, bytesRead - kMargin));
    }

    // Gives views[0] its root view in every fault-free outline, also when the document element is
    // not a Configuration.
    void finish()
    {
        if (outline_.views.empty())
            outline_.views.emplace_back(); // a Configuration without a Container: one empty root view
    }

private:
    // A child node of any kind ends the text run before it and counts as one of the element's
    // nodes.
    void childMet(Frame &parent)
    {
        if (!parent.tracksText)
            return;
        closeRun(parent);
        parent.content.add(Content::Single::Other);
    }

    void closeRun(Frame &frame)
    {
        Content &content = frame.content;
        if (!content.runOpen)
            return;
        content.runOpen = false;
        // Layout blanks are cut off the scratch store again, so they leave neither an item nor
        // stray characters before later text.
        if (content.runCounts)
            content.add(Content::Single::Text, content.runStart, static_cast<std::uint32_t>(scratch_.size()));
        else
            scratch_.resize(content.runStart);
    }

    void append(std::string_view text) { scratch_.append(text); }

    // The element's single text, or the fault of holding more; nothing is kept yet.
    struct TextRead {
        std::string_view text;
        TextFault fault = TextFault::None;
    };
    // No item reads as empty text without a fault. The view returned points into scratch_ and
    // holds until that store next changes, so callers copy or test it at once.
    TextRead readText(const Frame &frame) const
    {
        const Content &content = frame.content;
        if (content.items == 0)
            return {};
        if (content.items > 1 || content.single == Content::Single::Other)
            return {{}, faultOf(frame.name)};
        const std::string_view text(scratch_.data() + content.textStart, content.textEnd - content.textStart);
        // Blanks that came from a reference, such as "&#32;", count as an item and still read as
        // empty. CDATA of blanks does not: it is returned as it stands.
        if (content.single == Content::Single::Text && isBlank(text))
            return {};
        return {text, TextFault::None};
    }

    OutlineField fieldOf(const Frame &frame)
    {
        const TextRead read = readText(frame);
        if (read.fault == TextFault::None)
            return {keep(read.text), TextFault::None};
        outline_.faultPlaces.push_back(frame.place);
        return {{static_cast<std::uint32_t>(outline_.faultPlaces.size() - 1), 0}, read.fault};
    }

    // An Origin or Rect without attributes and without anything but blanks reads as absent.
    static bool isEmptyElement(const Frame &frame, std::string_view scratch)
    {
        if (frame.attributeCount != 0)
            return false;
        const Content &content = frame.content;
        if (content.items == 0)
            return true;
        // A blank text item arises from a reference. CDATA, a comment or a child element makes the
        // element count as present.
        return content.items == 1 && content.single == Content::Single::Text
            && isBlank(scratch.substr(content.textStart, content.textEnd - content.textStart));
    }

    OutlineText keep(std::string_view text)
    {
        if (text.empty())
            return {};
        std::string &texts = outline_.texts;
        // Places in the store are 32-bit numbers; a store past that range is refused before an
        // offset could wrap.
        if (texts.size() + text.size() > std::numeric_limits<std::uint32_t>::max())
            throw kindError(MapErrorKind::Memory, "not enough memory to analyse the map");
        const OutlineText kept{static_cast<std::uint32_t>(texts.size()), static_cast<std::uint32_t>(text.size())};
        texts.append(text);
        return kept;
    }

    OutlineText keepAttribute(const char **attributes, const char *name)
    {
        const char *value = attribute(attributes, name);
        return value ? keep(value) : OutlineText{};
    }

    // A type is one of a few dozen over a map's many primitives: each is kept, and read as a
    // GUID, once.
    struct KeptKey {
        OutlineText text;
        bool guid = false;
    };
    const KeptKey &keepKey(std::string_view key)
    {
        auto it = keys_.find(key);
        if (it == keys_.end())
            it = keys_.emplace(std::string(key), KeptKey{keep(key), Guid::parse("{" + std::string(key) + "}").has_value()})
                     .first;
        return it->second;
    }

    TextPlace attributePlaceOf(const Frame &frame, TextPlace tagPlace, const char *name) const
    {
        return attributePlace(bytes_, encoding_, frame.span.start, frame.span.startTagEnd, tagPlace, name);
    }

    // Only the prolog stands before the root, and the bytes are still there: counted on their own.
    // An element from an entity's text has no start tag of its own in the file.
    TextPlace rootPlace(qsizetype at) const
    {
        if (at < 0 || at >= bytes_.size())
            return {};
        // The "<" may be preceded by a zero byte, as in big-endian UTF-16, where it is stored as
        // 00 3C.
        const bool opens = bytes_[at] == '<' || (bytes_[at] == '\0' && at + 1 < bytes_.size() && bytes_[at + 1] == '<');
        return opens ? TextPlaceCounter(bytes_, encoding_).at(at) : TextPlace{};
    }

    // A view's or primitive's start tag, found ahead of the reading.
    TextPlace startTagPlace(qsizetype at) { return places_.take(at); }

    void placeInWalk(Frame &parent, Frame &frame, Name kind, const char **attributes, const XmlCursor &cursor)
    {
        switch (parent.role) {
        case Role::Configuration:
            if (kind == Name::Container && !rootViewTaken_) {
                rootViewTaken_ = true;
                frame.role = Role::View;
                frame.index = addView(attributes, startTagPlace(cursor.offset()));
            }
            break;
        case Role::View:
            if (kind == Name::Container) {
                frame.role = Role::View;
                frame.index = addView(attributes, startTagPlace(cursor.offset()));
                linkSubView(parent, frame.index);
            } else if (kind == Name::Object) {
                startObject(frame, attributes, startTagPlace(cursor.offset()), cursor);
                linkObject(parent, frame.index, outline_.views[parent.index].firstObject);
            }
            break;
        case Role::Object:
            if (kind == Name::Object) {
                startObject(frame, attributes, startTagPlace(cursor.offset()), cursor);
                linkObject(parent, frame.index, outline_.objects[parent.index].firstNested);
            } else {
                takeSlot(parent, frame, kind, attributes);
            }
            break;
        default:
            break;
        }
    }

    std::uint32_t addView(const char **attributes, TextPlace place)
    {
        OutlineView view;
        view.place = place;
        view.title = keepAttribute(attributes, "title");
        view.id = keepAttribute(attributes, "id");
        outline_.views.push_back(view);
        return static_cast<std::uint32_t>(outline_.views.size() - 1);
    }

    void linkSubView(Frame &parent, std::uint32_t view)
    {
        if (parent.lastSubView == kNoOutlineEntry)
            outline_.views[parent.index].firstSubView = view;
        else
            outline_.views[parent.lastSubView].next = view;
        parent.lastSubView = view;
    }

    // `first` is the head of the parent's list, in a view or in an object. Keeping the last child
    // in the frame lets each one be appended in document order without following the chain.
    void linkObject(Frame &parent, std::uint32_t object, std::uint32_t &first)
    {
        if (parent.lastObject == kNoOutlineEntry)
            first = object;
        else
            outline_.objects[parent.lastObject].next = object;
        parent.lastObject = object;
    }

    void startObject(Frame &frame, const char **attributes, TextPlace place, const XmlCursor &cursor)
    {
        frame.role = Role::Object;
        OutlineObject object;
        object.place = place;
        const char *type = attribute(attributes, "type");
        const std::string_view typeText = type ? type : "";
        object.subtyped = typeText == kSubtypedKind;
        const char *subtype = object.subtyped ? attribute(attributes, "subtype") : type;
        const std::string_view key = subtype ? subtype : "";
        const KeptKey &kept = keepKey(key);
        object.key = kept.text;
        object.faultyKind = frame.children.faultyKind = key == kAttachedRepairKind;
        object.id = keepAttribute(attributes, "id");
        outline_.objects.push_back(object);
        frame.index = static_cast<std::uint32_t>(outline_.objects.size() - 1);
        if (!kept.guid) {
            // An object from an entity's text has no start tag of its own: the reference's place.
            const TextPlace tag = place.line ? place : cursor.place();
            outline_.typeFaults.emplace_back(frame.index,
                                             attributePlaceOf(frame, tag, object.subtyped ? "subtype" : "type"));
        }
    }

    // Makes `frame` the object's child of that name the walk reads, when it is the first of
    // its name; an Attached or AttachedView element may also be a reference the clean-up
    // removes.
    void takeSlot(Frame &object, Frame &frame, Name kind, const char **attributes)
    {
        Frame::ChildrenRead &children = object.children;
        OutlineObject &target = outline_.objects[object.index];
        const auto take = [&](bool &taken) {
            if (taken)
                return false;
            taken = true;
            return true;
        };
        bool read = false;
        switch (kind) {
        case Name::Origin:
            read = take(children.origin);
            if (read) {
                setCoordinate(target, NumberSlot::OriginX, frame, attributes, "x");
                setCoordinate(target, NumberSlot::OriginY, frame, attributes, "y");
            }
            break;
        case Name::Rect:
            read = take(children.rect);
            if (read) {
                setCoordinate(target, NumberSlot::RectX, frame, attributes, "x");
                setCoordinate(target, NumberSlot::RectY, frame, attributes, "y");
                setSize(target, NumberSlot::RectWidth, attribute(attributes, "Width"));
                setSize(target, NumberSlot::RectHeight, attribute(attributes, "Height"));
            }
            break;
        case Name::Tag: read = take(children.tag); break;
        case Name::DSetJSON: read = take(children.dsetJson); break;
        case Name::Transformation: read = take(children.transformation); break;
        case Name::AttachedView:
            if (children.faultyKind && !children.attachedViewElement)
                frame.reference = children.attachedViewElement = true;
            read = children.attachedViews < 2;
            if (read)
                frame.linkedSlot = ++children.attachedViews;
            break;
        case Name::Attached:
            if (children.faultyKind && !children.attachedElement)
                frame.reference = children.attachedElement = true;
            target.attached = true;
            break;
        case Name::Notification: target.notification = true; break;
        default: break;
        }
        if (read) {
            frame.role = Role::Slot;
            frame.slot = kind;
            frame.index = object.index;
        }
    }

    // Converted as the walk converts them; an invalid or empty coordinate is kept as a fault
    // for the walk to give, in its order. A missing one is told once the element is whole.
    void setCoordinate(OutlineObject &object, NumberSlot slot, const Frame &frame, const char **attributes,
                       const char *name)
    {
        const char *text = attribute(attributes, name);
        if (!text)
            return;
        if (*text != '\0') {
            try {
                object.setNumber(slot, NumberState::Value, truncateMapFloat(text));
                return;
            } catch (const MapError &) {
            }
        }
        addNumberFault(object, slot, {attributePlaceOf(frame, frame.place, name), keep(text)});
    }

    void addNumberFault(OutlineObject &object, NumberSlot slot, const NumberFault &fault)
    {
        outline_.numberFaults.push_back(fault);
        object.setNumber(slot, NumberState::Invalid, static_cast<std::int32_t>(outline_.numberFaults.size() - 1));
    }

    // An Origin or Rect that counts gives both coordinates: one it lacks is a fault at the element.
    void requireCoordinates(OutlineObject &object, NumberSlot x, NumberSlot y, const Frame &slot)
    {
        for (const NumberSlot coordinate : {x, y})
            if (object.state(coordinate) == NumberState::Absent)
                addNumberFault(object, coordinate, {slot.place, {}});
    }

    // As setCoordinate(), but the error itself is dropped: size() gives nothing for an invalid
    // slot, so no one would read it.
    static void setSize(OutlineObject &object, NumberSlot slot, const char *text)
    {
        if (!text || *text == '\0')
            return;
        try {
            object.setNumber(slot, NumberState::Value, truncateMapFloat(text));
        } catch (const MapError &) {
            object.setNumber(slot, NumberState::Invalid, 0);
        }
    }

    void fillSlot(Frame &object, const Frame &slot)
    {
        OutlineObject &target = outline_.objects[slot.index];
        Frame::ChildrenRead &children = object.children;
        switch (slot.slot) {
        case Name::Origin:
            target.hasOrigin = !isEmptyElement(slot, scratch_);
            if (target.hasOrigin)
                requireCoordinates(target, NumberSlot::OriginX, NumberSlot::OriginY, slot);
            break;
        case Name::Rect:
            target.hasRect = !isEmptyElement(slot, scratch_);
            if (target.hasRect)
                requireCoordinates(target, NumberSlot::RectX, NumberSlot::RectY, slot);
            break;
        case Name::Tag: children.tagText = fieldOf(slot); break;
        case Name::DSetJSON: children.dsetJsonText = fieldOf(slot); break;
        case Name::Transformation: target.transformation = fieldOf(slot); break;
        case Name::AttachedView:
            (slot.linkedSlot == 1 ? children.firstLinked : children.secondLinked) = fieldOf(slot);
            break;
        default: break;
        }
    }

    // The walk reads the Tag's text first, then the DSetJSON's when the Tag's is empty.
    void finishObject(const Frame &frame)
    {
        OutlineObject &object = outline_.objects[frame.index];
        const Frame::ChildrenRead &children = frame.children;
        // A fault in the Tag counts as a Tag that is there, so it is reported even when the
        // DSetJSON holds good text.
        object.tag = children.tagText.fault != TextFault::None || children.tagText.text.size ? children.tagText
                                                                                       : children.dsetJsonText;
        object.linkedView = children.faultyKind ? children.secondLinked : children.firstLinked;
    }

    void planRemovalAtStart(Frame &frame)
    {
        // Taken before the element's own id is listed, so that removing the element later drops
        // that entry as well.
        frame.removalMark = outline_.cleanup.removals.size();
        if (frame.emptyId && !frame.reference)
            outline_.cleanup.removals.push_back({Removal::Kind::IdAttribute, frame.span});
    }

    // Decided once the element is whole: a removed element takes what was listed inside it.
    void planRemovalAtEnd(const Frame &frame)
    {
        bool whole = frame.reference;
        switch (frame.name) {
        case Name::Tag:
        case Name::DSetJSON:
        case Name::Transformation:
            if (!whole) {
                const TextRead read = readText(frame);
                if (read.fault != TextFault::None) {
                    dropInside(frame);
                    faults_.push_back({frame.number, read.fault, frame.place});
                    return;
                }
                whole = read.text.empty();
            }
            break;
        case Name::Origin:
            whole = whole || frame.attributeCount == 0 || (frame.emptyId && frame.attributeCount == 1);
            break;
        default: break;
        }
        if (!whole)
            return;
        dropInside(frame);
        outline_.cleanup.removals.push_back({Removal::Kind::Element, frame.span});
    }

    void dropInside(const Frame &frame)
    {
        outline_.cleanup.removals.resize(frame.removalMark);
        while (!faults_.empty() && faults_.back().element > frame.number)
            faults_.pop_back();
    }

public:
    void finishCleanup()
    {
        if (!faults_.empty()) {
            outline_.cleanup.fault = faults_.front().fault;
            outline_.cleanup.faultPlace = faults_.front().place;
        }
    }

private:
    QByteArrayView bytes_;
    std::string encoding_;
    StartTagPlaces places_;
    MapOutline &outline_;
    const OutlineProgress &progress_;
    std::vector<Frame> frames_;
    std::string scratch_; // the text of the innermost element that holds one
    std::uint64_t elements_ = 0;
    bool rootViewTaken_ = false;
    struct CleanupFault {
        std::uint64_t element; // its number
        TextFault fault;
        TextPlace place;
    };
    std::vector<CleanupFault> faults_; // the clean-up's, in document order
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
    };
    std::unordered_map<std::string, KeptKey, KeyHash, std::equal_to<>> keys_;
};

} // namespace

// On a fault the outline is left partly filled and the closing steps are skipped; the caller must
// discard it.
std::optional<XmlFault> buildOutline(QByteArrayView bytes, MapOutline &outline, const OutlineProgress &progress)
{
    OutlineBuilder builder(bytes, outline.encoding, outline, progress);
    if (std::optional<XmlFault> fault = ConformingXmlReader::read(bytes, outline.encoding, builder))
        return fault;
    builder.finish();
    builder.finishCleanup();
    return std::nullopt;
}

} // namespace mapanalyzer
