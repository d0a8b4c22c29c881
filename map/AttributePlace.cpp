/*
 * Finds the line and column at which a named attribute stands inside one start tag, working on the
 * encoded bytes. attributePlace drives a TagScan from the "<" over the tag's name, then over each
 * attribute's name and value in turn, while next() keeps the place in step with the units passed.
 * When the attribute is not found, the tag's own place is the answer.
 */
#include "map/AttributePlace.h"

#include "map/CodeUnits.h"

namespace mapanalyzer {
namespace {

bool isBlank(char16_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Walks the units of one start tag, keeping the place of the unit it stands on.
class TagScan {
public:
    TagScan(QByteArrayView bytes, const std::string &encoding, qsizetype start, qsizetype end, TextPlace place)
        : text_(bytes, encoding), utf8_(text_.width() == 1 && (encoding == "UTF-8" || encoding.empty())), at_(start),
          end_(end), place_(place)
    {
    }

    // A unit that would reach past end_ counts as the end, so unit() gives 0 there and never reads
    // half a unit.
    bool done() const { return at_ + text_.width() > end_; }
    char16_t unit() const { return done() ? 0 : text_.at(at_); }
    TextPlace place() const { return place_; }

    void next()
    {
        const char16_t c = unit();
        at_ += text_.width();
        if (c == u'\n') {
            ++place_.line;
            place_.column = 1;
            return;
        }
        // UTF-8 continuation bytes and the low half of a surrogate pair start no character.
        if (utf8_ ? (c & 0xC0) != 0x80 : !(c >= 0xDC00 && c <= 0xDFFF))
            ++place_.column;
    }

    void skipBlanks()
    {
        while (!done() && isBlank(unit()))
            next();
    }

    // Past a name, comparing it with `name`.
    bool skipName(std::string_view name)
    {
        // The whole name is passed even after a mismatch, so that skipValue() can start right
        // behind it.
        std::size_t length = 0;
        bool same = true;
        while (!done() && !isBlank(unit()) && unit() != u'=' && unit() != u'/' && unit() != u'>') {
            same = same && length < name.size() && unit() == static_cast<unsigned char>(name[length]);
            ++length;
            next();
        }
        return same && length == name.size();
    }

    // Past "= 'value'", whatever blanks stand around the "=".
    void skipValue()
    {
        skipBlanks();
        if (unit() == u'=')
            next();
        skipBlanks();
        const char16_t quote = unit();
        // Without an opening quote nothing more is passed; the caller's loop takes what follows as
        // the next name.
        if (quote != u'"' && quote != u'\'')
            return;
        next();
        while (!done() && unit() != quote)
            next();
        next();
    }

private:
    // Must stay declared before utf8_, whose initialiser asks it for the width.
    CodeUnits text_;
    bool utf8_;
    qsizetype at_;
    qsizetype end_;
    TextPlace place_;
};

} // namespace

TextPlace attributePlace(QByteArrayView bytes, const std::string &encoding, qsizetype start, qsizetype end,
                         TextPlace tagPlace, std::string_view name)
{
    TagScan scan(bytes, encoding, start, end, tagPlace);
    if (tagPlace.line == 0 || scan.unit() != u'<')
        return tagPlace;
    scan.next();
    scan.skipName({});
    for (;;) {
        scan.skipBlanks();
        if (scan.done() || scan.unit() == u'/' || scan.unit() == u'>')
            return tagPlace;
        // Taken before skipName() moves on: in <a b="1" c="2"> starting at column 1, c is at
        // column 10.
        const TextPlace here = scan.place();
        if (scan.skipName(name))
            return here;
        scan.skipValue();
    }
}

} // namespace mapanalyzer
