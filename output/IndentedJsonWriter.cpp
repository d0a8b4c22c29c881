/*
 * Streams JSON without building a document first. hasMembers_ is a stack with one flag per open
 * container, and keyWritten_ marks a key still waiting for its value. Keys and values go through
 * beginValue, which writes the comma, line end and indent due before them. Callers must pair each
 * begin with its end and, inside an object, call key before the value.
 */
#include "output/IndentedJsonWriter.h"

#include <algorithm>
#include <utility>

namespace mapanalyzer {

namespace {

constexpr JsonControlStyle kStyle = JsonControlStyle::Short;

} // namespace

IndentedJsonWriter::IndentedJsonWriter(std::ostream &out)
    : out_(out)
{
}

// keyWritten_ starts false, so the place must not be one taken right after a key.
IndentedJsonWriter::IndentedJsonWriter(std::ostream &out, Place place) : out_(out), hasMembers_(std::move(place)) {}

void IndentedJsonWriter::beginObject() { open('{'); }

void IndentedJsonWriter::endObject() { close('}'); }

void IndentedJsonWriter::beginArray() { open('['); }

void IndentedJsonWriter::endArray() { close(']'); }

void IndentedJsonWriter::key(std::string_view name)
{
    // The key takes the comma and indent due for its member; the flag set below then makes the
    // next beginValue write nothing.
    beginValue();
    writeJsonString(out_, name, kStyle);
    writeRaw(out_, ": ");
    keyWritten_ = true;
}

void IndentedJsonWriter::string(std::string_view text)
{
    beginValue();
    writeJsonString(out_, text, kStyle);
}

void IndentedJsonWriter::string(std::initializer_list<std::string_view> pieces)
{
    beginValue();
    writeJsonString(out_, pieces, kStyle);
}

void IndentedJsonWriter::number(std::int64_t value)
{
    beginValue();
    out_ << value;
}

void IndentedJsonWriter::boolean(bool value)
{
    beginValue();
    writeRaw(out_, value ? "true" : "false");
}

void IndentedJsonWriter::member(std::string_view name, std::string_view text)
{
    key(name);
    string(text);
}

void IndentedJsonWriter::member(std::string_view name, std::int64_t value)
{
    key(name);
    number(value);
}

// A member's value follows its key on the same line; any other value starts a line of its own.
void IndentedJsonWriter::beginValue()
{
    if (keyWritten_) {
        keyWritten_ = false;
        return;
    }
    if (hasMembers_.empty())
        return;
    // The first member needs no line end here, since open already wrote one after the bracket.
    if (hasMembers_.back())
        writeRaw(out_, ",\n");
    hasMembers_.back() = true;
    indent();
}

void IndentedJsonWriter::open(char bracket)
{
    beginValue();
    const char opening[] = {bracket, '\n'};
    writeRaw(out_, std::string_view(opening, 2));
    hasMembers_.push_back(false);
}

void IndentedJsonWriter::close(char bracket)
{
    // An empty container already stands on a fresh line. The pop must come before indent so that
    // the bracket lines up with its opener's level; a stack left empty means the outermost value,
    // which also gets a line end.
    if (hasMembers_.back())
        writeRaw(out_, "\n");
    hasMembers_.pop_back();
    indent();
    const char closing[] = {bracket, '\n'};
    writeRaw(out_, std::string_view(closing, hasMembers_.empty() ? 2 : 1));
}

void IndentedJsonWriter::indent()
{
    static constexpr std::string_view kSpaces = "                                                                ";
    // Depth 3 gives 12 blanks; a width beyond kSpaces is written in several pieces.
    for (std::size_t width = hasMembers_.size() * 4; width > 0;) {
        const std::size_t piece = std::min(width, kSpaces.size());
        writeRaw(out_, kSpaces.substr(0, piece));
        width -= piece;
    }
}

} // namespace mapanalyzer
