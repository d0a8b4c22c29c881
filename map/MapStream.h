#pragma once
#include <QByteArray>
#include <QString>

#include <functional>

namespace mapanalyzer {

// Called between the pieces of a stream and, while it has nothing to give, ten times a
// second; what it throws ends the reading.
using StreamStopCheck = std::function<void()>;

// A map that is not a regular file (a pipe, a device, standard input) read as it comes. Each
// piece goes through an XmlStreamCheck as it is kept: at the first bytes that cannot begin a
// map's XML the reading ends, and the run finds the fault in the bytes kept and reports it as
// for any map, instead of reading /dev/zero or /dev/urandom until memory runs out. A stream
// that is XML is read to its end, every byte as it came.
#ifndef _WIN32
// Opened without waiting for a writer, so that a pipe nobody writes leaves the reading free to
// stop. Throws MapError (Read) naming the path.
QByteArray readMapStream(const QString &path, const StreamStopCheck &stopCheck = {});
#endif
// Standard input, as above; throws MapError (Read) when it cannot be read.
QByteArray readStandardInputMap(const StreamStopCheck &stopCheck = {});

} // namespace mapanalyzer
