#include "output/IndentedJsonWriter.h"

namespace mapanalyzer {

namespace {

constexpr JsonControlStyle kStyle = JsonControlStyle::Short;

} // namespace

IndentedJsonWriter::IndentedJsonWriter(std::ostream &out)
    : out_(out)
{
}

void IndentedJsonWriter::beginObject() { open('{'); }

void IndentedJsonWriter::endObject() { close('}'); }

void IndentedJsonWriter::beginArray() { open('['); }

void IndentedJsonWriter::endArray() { close(']'); }

void IndentedJsonWriter::key(std::string_view name)
{
    beginValue();
    writeJsonString(out_, name, kStyle);
    out_ << ": ";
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
    out_ << (value ? "true" : "false");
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
    if (hasMembers_.back())
        out_ << ",\n";
    hasMembers_.back() = true;
    indent();
}

void IndentedJsonWriter::open(char bracket)
{
    beginValue();
    out_ << bracket << '\n';
    hasMembers_.push_back(false);
}

void IndentedJsonWriter::close(char bracket)
{
    if (hasMembers_.back())
        out_ << '\n';
    hasMembers_.pop_back();
    indent();
    out_ << bracket;
    if (hasMembers_.empty())
        out_ << '\n';
}

void IndentedJsonWriter::indent()
{
    for (std::size_t level = hasMembers_.size(); level > 0; --level)
        out_ << "    ";
}

} // namespace mapanalyzer
