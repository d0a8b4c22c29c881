#pragma once
#include "output/StreamEscape.h"

#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

namespace mapanalyzer {

// JSON written straight to a stream in the indented layout SARIF logs have always had: four
// blanks a level, one member or element a line, `"key": value`, an empty container as its
// brackets on two lines, a line end after the outermost value. Keys are written in the order
// given; the caller gives them sorted.
class IndentedJsonWriter {
public:
    explicit IndentedJsonWriter(std::ostream &out);
    // Where a writer stands between two values: one flag per open container, set once the
    // container has a member. A writer made at a place writes on as the one that stood there,
    // so that a part of the document can be written apart and put in later.
    using Place = std::vector<bool>;
    IndentedJsonWriter(std::ostream &out, Place place);
    Place place() const { return hasMembers_; }

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // The key of the object member whose value comes next.
    void key(std::string_view name);

    void string(std::string_view text);
    // One string of the pieces joined.
    void string(std::initializer_list<std::string_view> pieces);
    void number(std::int64_t value);
    void boolean(bool value);

    // Shorthands for a member with a plain value.
    void member(std::string_view name, std::string_view text);
    void member(std::string_view name, std::int64_t value);

private:
    void beginValue();
    void open(char bracket);
    void close(char bracket);
    void indent();

    std::ostream &out_;
    std::vector<bool> hasMembers_; // one per open container
    bool keyWritten_ = false;
};

} // namespace mapanalyzer
