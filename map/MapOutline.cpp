#include "map/MapOutline.h"

#include "map/ConformingXmlReader.h"
#include "map/MapError.h"
#include "map/MapNumbers.h"
#include "map/OutlineBuilder.h"
#include "map/XmlEncoding.h"

#include <algorithm>

namespace mapanalyzer {
namespace {

const char *nameOf(TextFault fault)
{
    switch (fault) {
    case TextFault::Tag: return "Tag";
    case TextFault::DSetJSON: return "DSetJSON";
    case TextFault::Transformation: return "Transformation";
    case TextFault::AttachedView: return "AttachedView";
    case TextFault::None: break;
    }
    return "";
}

// The error a coordinate's text gives, as the walk converts it: none is "Null".
MapError numberError(std::string_view text)
{
    if (!text.empty()) {
        try {
            (void)truncateMapFloat(text);
        } catch (const MapError &e) {
            return e;
        }
    }
    return kindError(MapErrorKind::NoNumber, "Could not convert variant of type (Null) into type (Double)");
}

// A primitive takes some 300 bytes of markup, of which about a quarter are texts the walk reads.
constexpr qsizetype kBytesPerObjectHint = 256;
constexpr qsizetype kBytesPerTextByteHint = 3;

} // namespace

void MapOutline::requireMap() const
{
    if (isMap())
        return;
    const std::string where = rootPlace.line ? " at line " + std::to_string(rootPlace.line) + ", column "
            + std::to_string(rootPlace.column)
                                             : "";
    // Its text names the place in its own words.
    MapErrorDetails details;
    details.kind = MapErrorKind::NotAMap;
    details.subject = rootName;
    details.line = rootPlace.line;
    details.column = rootPlace.column;
    throw MapError("Interface not supported: the root element" + where + " is <" + rootName
                       + ">, not <Configuration>; this is not a map",
                   std::move(details));
}

TextPlace MapOutline::typePlace(std::uint32_t object) const
{
    const auto found = std::lower_bound(typeFaults.begin(), typeFaults.end(), object,
                                        [](const auto &fault, std::uint32_t index) { return fault.first < index; });
    return found != typeFaults.end() && found->first == object ? found->second : TextPlace{};
}

MapError textFaultError(TextFault fault)
{
    const std::string name = nameOf(fault);
    return subjectError(MapErrorKind::NotSingleText, "Element \"" + name + "\" does not contain a single text node", name);
}

std::string_view fieldText(const MapOutline &outline, const OutlineField &field)
{
    if (field.fault != TextFault::None) {
        const TextPlace place = outline.faultPlaces.at(field.text.offset);
        throw placedAt(textFaultError(field.fault), place.line, place.column);
    }
    return outline.text(field.text);
}

std::int32_t coordinate(const MapOutline &outline, const OutlineObject &object, NumberSlot slot)
{
    switch (object.state(slot)) {
    case NumberState::Absent:
        throw kindError(MapErrorKind::NoNumber, "Could not convert variant of type (Null) into type (Double)");
    case NumberState::Invalid: {
        const NumberFault &fault = outline.numberFaults.at(static_cast<std::size_t>(object.number(slot)));
        throw placedAt(numberError(outline.text(fault.text)), fault.place.line, fault.place.column);
    }
    case NumberState::Value: break;
    }
    return object.number(slot);
}

std::optional<std::int32_t> size(const OutlineObject &object, NumberSlot slot)
{
    if (object.state(slot) != NumberState::Value)
        return std::nullopt;
    return object.number(slot);
}

MapOutline readMapOutline(const QByteArray &bytes, const OutlineProgress &progress)
{
    MapOutline outline;
    const XmlEncoding encoding = sniffXmlEncoding(bytes);
    if (encoding.name.starts_with("UTF-16") && bytes.size() % 2 != 0)
        throw kindError(MapErrorKind::OddUtf16, "UTF-16 text has an odd number of bytes");
    outline.encoding = encoding.name;
    // Room for what a map of this size usually holds, so that the outline is not copied as
    // it grows: a copy would hold both the old room and the new one at the peak. Room never
    // written costs no memory.
    outline.objects.reserve(static_cast<std::size_t>(bytes.size() / kBytesPerObjectHint));
    outline.texts.reserve(static_cast<std::size_t>(bytes.size() / kBytesPerTextByteHint));
    if (const std::optional<XmlFault> fault = buildOutline(bytes, outline, progress))
        throw fault->error();
    return outline;
}

} // namespace mapanalyzer
