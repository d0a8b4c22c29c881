#pragma once
#include <stdexcept>
#include <string>
#include <system_error>

namespace mapanalyzer {

// What failed, so that a front end may word the message in its own language; the English
// text stays what mapcheck prints.
enum class MapErrorKind {
    Other,               // only the text says
    Xml,                 // not well-formed: line, column, xmlCode
    Read,                // the file cannot be read: path, cause
    Write,               // the file cannot be written: path, cause
    BackupFolder,        // the backup folder cannot be made: path, cause
    Backup,              // the backup cannot be written: path, cause
    UnsupportedEncoding, // subject: the encoding declared (or found); line, column: the declaration's
    OddUtf16,            // UTF-16 text with an odd number of bytes
    Unencodable,         // subject: the character ("U+0411"), encoding: where it cannot go
    NoElement,           // the file holds no element
    ChangedWhileRead,    // the file changed between the two readings
    ChangedWhileAnalysed,
    RepairInPlace,       // a node without bytes of its own: line
    Memory,
    NotANumber,          // subject: the value as the map holds it; line, column: its attribute
    NoNumber,            // an empty value where a number belongs; line, column: its attribute or element
    NotAnInteger,        // subject: the value, when known
    NotAGuid,            // subject: the value, braced; line, column: its attribute
    NotSingleText,       // subject: the element whose text holds more than one node; line, column: it
    NotAMap,             // subject: the root element's name, empty when the file has none
    ViewsTooDeep,        // subject: the limit of nesting; line, column: the view past it
    RepairBreaksXml,     // the repaired text's own fault: line, column, xmlCode, subject
    NotRegularFile,      // a device or pipe where a file is written: path
    MapLocked,           // another run is writing the map
    MapNotSaved,         // the repaired map could not replace the map file: path, cause
};

// expat's codes (XML_Error) are positive; problems found by the reader itself are these.
enum XmlProblem {
    kXmlProblemUnknown = 0,             // no code: only the English text says
    kXmlProblemEntityLimit = -1,        // entity references expand beyond the limit
    kXmlProblemExternalEntity = -2,     // a reference to an external entity
    kXmlProblemUnreadable = -3,         // the bytes stopped coming
};

struct MapErrorDetails {
    MapErrorKind kind = MapErrorKind::Other;
    std::string path;       // the file concerned, when the error names one
    unsigned long line = 0; // 1-based; 0 when unknown
    unsigned long column = 0;
    int xmlCode = kXmlProblemUnknown;
    std::error_code cause;  // the system's reason, when known
    std::string subject;
    std::string encoding;
};

// Every failure of the engine is one of these; its text is what mapcheck prints.
class MapError : public std::runtime_error {
public:
    explicit MapError(const std::string &message) : std::runtime_error(message) {}
    MapError(const std::string &message, MapErrorDetails details)
        : std::runtime_error(message), details_(std::move(details))
    {
    }

    const MapErrorDetails &details() const { return details_; }

private:
    MapErrorDetails details_;
};

// An error about one file: its kind, its path and the system's reason.
MapError fileError(MapErrorKind kind, const std::string &message, const std::string &path, std::error_code cause = {});
// An error of a kind that needs nothing more than the kind.
MapError kindError(MapErrorKind kind, const std::string &message);

// `inner` led by `lead` in its text, and naming `path`; its kind and the rest stay.
MapError namingFile(const MapError &inner, const std::string &lead, const std::string &path);
// An error of `kind` about `subject`, a value or a name of the map.
MapError subjectError(MapErrorKind kind, const std::string &message, const std::string &subject);
// `inner` placed at a line and column of the map, its text led by "line L, column C: ", unless
// it already has its place (or is a lack of memory, which has none).
MapError placedAt(const MapError &inner, unsigned long line, unsigned long column);
// A character that the encoding cannot hold; `character` as "U+0411", empty when not known.
MapError unencodable(const std::string &message, const std::string &character, const std::string &encoding);

// The reason the last system call of this thread failed (errno, or GetLastError on Windows).
std::error_code lastSystemError();

} // namespace mapanalyzer
