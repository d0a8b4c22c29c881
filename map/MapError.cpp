/*
 * Builds MapError values that pair an English text with the details a front end can reword. The
 * plain makers fill a fresh record, while placedAt and namingFile copy the record of an existing
 * error, so that its kind, cause and subject survive as a place or path is added. Each maker
 * returns its error and leaves the throwing to the caller.
 */
#include "map/MapError.h"

#include <cerrno>
#ifdef _WIN32
#include <windows.h>
#endif

namespace mapanalyzer {

MapError fileError(MapErrorKind kind, const std::string &message, const std::string &path, std::error_code cause)
{
    MapErrorDetails details;
    details.kind = kind;
    details.path = path;
    details.cause = cause;
    return MapError(message, std::move(details));
}

MapError kindError(MapErrorKind kind, const std::string &message)
{
    MapErrorDetails details;
    details.kind = kind;
    return MapError(message, std::move(details));
}

MapError subjectError(MapErrorKind kind, const std::string &message, const std::string &subject)
{
    MapErrorDetails details;
    details.kind = kind;
    details.subject = subject;
    return MapError(message, std::move(details));
}

MapError placedAt(const MapError &inner, unsigned long line, unsigned long column)
{
    // A lack of memory has no place in the map.
    if (inner.details().line != 0 || line == 0 || inner.details().kind == MapErrorKind::Memory)
        return inner;
    MapErrorDetails details = inner.details();
    details.line = line;
    details.column = column;
    return MapError("line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + inner.what(),
                    std::move(details));
}

MapError namingFile(const MapError &inner, const std::string &lead, const std::string &path)
{
    MapErrorDetails details = inner.details();
    details.path = path;
    return MapError(lead + inner.what(), std::move(details));
}

MapError unencodable(const std::string &message, const std::string &character, const std::string &encoding)
{
    MapErrorDetails details;
    details.kind = MapErrorKind::Unencodable;
    details.subject = character;
    details.encoding = encoding;
    return MapError(message, std::move(details));
}

std::error_code lastSystemError()
{
#ifdef _WIN32
    // Zero means Windows recorded no error, so errno is reported instead. The two number sets
    // differ, hence the two categories.
    if (const DWORD code = ::GetLastError())
        return {static_cast<int>(code), std::system_category()};
#endif
    return {errno, std::generic_category()};
}

} // namespace mapanalyzer
