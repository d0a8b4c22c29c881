#pragma once
// The Windows file calls the writers share: names as the API takes them, a new file beside
// another, every byte written. Empty elsewhere.
#ifdef _WIN32
#include <QByteArray>
#include <QString>

#include <string>
#include <windows.h>

namespace mapanalyzer::windows {

std::wstring nativeName(const QString &path);
// The system's text for the last error of this thread.
QString lastError();
// A new file named after `target` with a random ".xxxxxxxx.tmp" after it, created only if no
// file has that name, open for writing; INVALID_HANDLE_VALUE when none could be made.
HANDLE createBeside(const QString &target, std::wstring &name);
// Every byte, then to the disk; the cause when that fails, else an empty text.
QString writeAll(HANDLE handle, const QByteArray &bytes);

} // namespace mapanalyzer::windows
#endif
