#pragma once
#include <QString>

#include <exception>
#include <system_error>

namespace mapanalyzer {

class MapError;

// The window's Russian words for the engine's failures. The engine's own texts are English
// (mapcheck prints them); here they are worded anew from the error's kind, file, place and
// cause, never from that text.

// The whole message: what failed, the file, the line and column, and why.
QString errorText(const mapanalyzer::MapError &error);
// Any failure that reached the window: a MapError as above, a lack of memory, or the unknown.
QString errorText(std::exception_ptr error);
// What expat's error code (or one of the reader's own XmlProblem codes) means.
QString xmlProblemText(int code);
// The system's reason for a failed file operation; empty when none is known.
QString systemCauseText(std::error_code cause);

} // namespace mapanalyzer
