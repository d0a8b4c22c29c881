/*
 * Turns the nodes a clean-up removes into byte ranges of the map, cuts them out, and works out
 * where the remaining places move to. locateCuts finds each range by reading the markup around its
 * span, then has the bytes that would stay checked as XML before anything is changed. applyCuts
 * closes the gaps in one pass, and PlaceShift translates lines and columns. Both need cuts that
 * are ascending and do not overlap, which locateCuts enforces, and PlaceShift must be built from
 * the bytes before applyCuts alters them.
 */
#include "repair/ByteCuts.h"

#include "map/CodeUnits.h"
#include "map/ConformingXmlReader.h"
#include "map/TextPlaceCounter.h"
#include "map/MapError.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace mapanalyzer {
namespace {

// 1-based, for messages.
int lineOf(const CodeUnits &text, qsizetype offset)
{
    // Offsets count bytes while the text is read in code units, so the walk steps by the unit's
    // width. CR LF counts once, at its LF.
    int line = 1;
    const qsizetype width = text.width();
    for (qsizetype i = 0; i < offset && i < text.size(); i += width)
        line += text.at(i) == u'\n' || (text.at(i) == u'\r' && text.at(i + width) != u'\n') ? 1 : 0;
    return line;
}

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }
bool isSpace(char16_t c) { return isBlank(c) || c == u'\r' || c == u'\n'; }

[[noreturn]] void cannotCut(const CodeUnits &text, qsizetype at, const std::string &why)
{
    MapErrorDetails details;
    details.kind = MapErrorKind::RepairInPlace;
    details.line = static_cast<unsigned long>(lineOf(text, at));
    throw MapError("cannot repair the map in place at line " + std::to_string(details.line) + ": " + why
                       + "; the map was not changed",
                   std::move(details));
}

// The element's bytes, or its whole line when nothing else stands on it. A last line without
// a line end takes the line end before it, so that the file still ends as it did.
ByteCut elementCut(const CodeUnits &text, const ElementSpan &span)
{
    const qsizetype w = text.width();
    // A span with bytes of its own begins at an opening angle bracket and ends just after a
    // closing one. Anything else is refused, because cutting there would remove unrelated bytes.
    if (span.start < 0 || span.end <= span.start || text.at(span.start) != u'<' || text.at(span.end - w) != u'>')
        cannotCut(text, std::max<qsizetype>(span.start, 0), "the element comes from an entity reference");
    qsizetype from = span.start;
    while (from > 0 && isBlank(text.at(from - w)))
        from -= w;
    qsizetype to = span.end;
    while (to < text.size() && isBlank(text.at(to)))
        to += w;
    const bool lineStartsHere = from == 0 || text.at(from - w) == u'\n' || text.at(from - w) == u'\r';
    if (!lineStartsHere)
        return {span.start, span.end};
    // Takes one line end, be it CR, LF or CR LF, and no blank line after it. With one-byte units,
    // two blanks, a four-byte element and CR LF, the end goes from 6 to 7 to 8.
    if (text.at(to) == u'\r')
        to += w;
    if (text.at(to - w) != u'\n' && text.at(to) == u'\n')
        to += w;
    if (to >= text.size() && from > 0 && text.at(to - w) != u'\n' && text.at(to - w) != u'\r') {
        // The last line: its line end is the one before it.
        from -= w;
        if (text.at(from) == u'\n' && from > 0 && text.at(from - w) == u'\r')
            from -= w;
        return {from, to};
    }
    // If something else follows on the line, the widened range is dropped and the surrounding
    // blanks stay. For a four-byte element at 2 and another at 7, the cut is 2 to 6.
    const bool lineEndsHere = to >= text.size() || text.at(to - w) == u'\n' || text.at(to - w) == u'\r';
    return lineEndsHere ? ByteCut{from, to} : ByteCut{span.start, span.end};
}

// The id attribute of the start tag with the blanks before it.
ByteCut idAttributeCut(const CodeUnits &text, const ElementSpan &span)
{
    const qsizetype w = text.width();
    if (span.start < 0 || text.at(span.start) != u'<')
        cannotCut(text, std::max<qsizetype>(span.start, 0), "the element comes from an entity reference");
    qsizetype at = span.start + w;
    while (at < span.startTagEnd && !isSpace(text.at(at)) && text.at(at) != u'/' && text.at(at) != u'>')
        at += w;
    // Each round reads one attribute and remembers where its leading blanks began. In a tag named
    // a whose first attribute is an empty id, the blanks start at 2, the closing quote is at 7,
    // and the cut is 2 to 8.
    while (at < span.startTagEnd) {
        const qsizetype blanks = at;
        while (at < span.startTagEnd && isSpace(text.at(at)))
            at += w;
        const qsizetype name = at;
        while (at < span.startTagEnd && !isSpace(text.at(at)) && text.at(at) != u'=' && text.at(at) != u'/'
               && text.at(at) != u'>')
            at += w;
        if (at == name)
            break;
        const bool isId = at - name == 2 * w && text.at(name) == u'i' && text.at(name + w) == u'd';
        while (at < span.startTagEnd && (isSpace(text.at(at)) || text.at(at) == u'='))
            at += w;
        const char16_t quote = text.at(at);
        at += w;
        while (at < span.startTagEnd && text.at(at) != quote)
            at += w;
        at += w;
        if (isId)
            return {blanks, at};
    }
    // An attribute that the DTD supplies as a default has no bytes in the tag.
    cannotCut(text, span.start, "the empty id attribute is not written in the element");
}

} // namespace

std::vector<ByteCut> locateCuts(const QByteArray &bytes, const std::string &encoding, std::span<const Removal> removals)
{
    const CodeUnits text(bytes, encoding);
    std::vector<ByteCut> cuts;
    cuts.reserve(removals.size());
    for (std::size_t i = 0; i < removals.size(); ++i) {
        cuts.push_back(removals[i].kind == Removal::Kind::Element ? elementCut(text, removals[i].span)
                                                                   : idAttributeCut(text, removals[i].span));
        // Cuts may touch, as those of two whole lines in a row do. One that starts before the
        // previous cut ends would give applyCuts a negative length to move.
        if (i > 0 && cuts[i].from < cuts[i - 1].to)
            cannotCut(text, cuts[i].from, "two removals overlap");
    }
    // Every cut is a whole node, so this holds; it is checked, on the pieces that stay, because
    // the map is at stake.
    std::size_t next = 0;
    qsizetype at = 0;
    const std::optional<XmlFault> fault = ConformingXmlReader::check(
        [&](char *buffer, qsizetype capacity) -> qsizetype {
            for (;;) {
                const qsizetype pieceEnd = next < cuts.size() ? cuts[next].from : bytes.size();
                // Touching cuts leave an empty piece between them. Returning its size, 0, would
                // signal the end of the input too early, so the loop moves on to the next piece.
                if (at == pieceEnd && next < cuts.size()) {
                    at = cuts[next++].to;
                    continue;
                }
                const qsizetype size = std::min(capacity, pieceEnd - at);
                std::memcpy(buffer, bytes.constData() + at, static_cast<std::size_t>(size));
                at += size;
                return size; // 0 only at the end
            }
        },
        encoding);
    if (fault) {
        MapErrorDetails details = fault->details();
        details.kind = MapErrorKind::RepairBreaksXml;
        throw MapError("the repaired map would not be well-formed (" + fault->message() + "); the map was not changed",
                       std::move(details));
    }
    return cuts;
}

void applyCuts(QByteArray &bytes, std::span<const ByteCut> cuts)
{
    char *data = bytes.data();
    qsizetype kept = 0;
    qsizetype from = 0;
    // Kept bytes only move towards the start, and memmove allows source and target to overlap. Of
    // 10 bytes with cuts 2 to 4 and 6 to 7, bytes 4 and 5 move to 2, bytes 7 to 9 move to 4, and 7
    // bytes remain.
    for (const ByteCut &cut : cuts) {
        std::memmove(data + kept, data + from, static_cast<std::size_t>(cut.from - from));
        kept += cut.from - from;
        from = cut.to;
    }
    std::memmove(data + kept, data + from, static_cast<std::size_t>(bytes.size() - from));
    bytes.truncate(kept + bytes.size() - from);
}

namespace {

bool before(TextPlace a, TextPlace b)
{
    return a.line < b.line || (a.line == b.line && a.column < b.column);
}

// The places of the given ascending byte offsets.
std::vector<TextPlace> placesAt(const QByteArray &bytes, const std::string &encoding,
                                const std::vector<qsizetype> &offsets)
{
    TextPlaceCounter counter(bytes, encoding);
    std::vector<TextPlace> places;
    places.reserve(offsets.size());
    for (const qsizetype offset : offsets)
        places.push_back(counter.at(offset));
    return places;
}

} // namespace

PlaceShift::PlaceShift(const QByteArray &bytes, const std::string &encoding, std::span<const ByteCut> cuts)
{
    std::vector<qsizetype> offsets;
    offsets.reserve(2 * cuts.size());
    for (const ByteCut &cut : cuts) {
        offsets.push_back(cut.from);
        offsets.push_back(cut.to);
    }
    const std::vector<TextPlace> places = placesAt(bytes, encoding, offsets);
    segments_.reserve(cuts.size());
    // The start of a cut is translated through the segments stored so far, so it already includes
    // the shift of the earlier cuts. This is why the cuts must be handled in order.
    for (std::size_t i = 0; i < cuts.size(); ++i)
        segments_.push_back({places[2 * i + 1], (*this)(places[2 * i])});
}

TextPlace PlaceShift::operator()(TextPlace place) const
{
    // The last cut that ends at or before the place.
    const auto after = std::upper_bound(segments_.begin(), segments_.end(), place,
                                        [](TextPlace p, const Segment &s) { return before(p, s.cutEnd); });
    if (after == segments_.begin() || place.line == 0)
        return place;
    const Segment &s = *(after - 1);
    // On the line where the cut ends the column moves too: after a cut from 5:10 to 5:18, place
    // 5:20 becomes 5:12. Further down only the line changes: after a cut from 3:1 to 4:1, place
    // 6:5 becomes 5:5.
    if (place.line == s.cutEnd.line)
        return {s.cutStart.line, s.cutStart.column + (place.column - s.cutEnd.column)};
    return {place.line - (s.cutEnd.line - s.cutStart.line), place.column};
}

QByteArray cutRemovals(const QByteArray &bytes, const std::string &encoding, std::span<const Removal> removals)
{
    const std::vector<ByteCut> cuts = locateCuts(bytes, encoding, removals);
    QByteArray edited = bytes;
    applyCuts(edited, cuts);
    return edited;
}

} // namespace mapanalyzer
