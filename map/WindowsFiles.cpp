/*
 * Creates a uniquely named temporary file beside a target and writes bytes through to the disk.
 * The caller closes the handle that createBeside returns; writeAll leaves it open whether it
 * succeeds or not.
 */
#include "map/WindowsFiles.h"

#ifdef _WIN32
#include <QDir>
#include <QRandomGenerator>

#include <algorithm>

namespace mapanalyzer::windows {

std::wstring nativeName(const QString &path) { return QDir::toNativeSeparators(path).toStdWString(); }

QString lastError() { return qt_error_string(static_cast<int>(::GetLastError())); }

HANDLE createBeside(const QString &target, std::wstring &name)
{
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
        name = nativeName(target + QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                                  QLatin1Char('0')));
        handle = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        // Only a name already taken is worth another random number; any other error, such as a
        // missing folder, would come back the same, so it ends the loop.
        if (handle == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (handle == INVALID_HANDLE_VALUE)
        name.clear();
    return handle;
}

QString writeAll(HANDLE handle, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // WriteFile takes a 32-bit length, so bytes go in pieces of at most 1 GiB: 2.5 GiB needs
        // at least three calls.
        const DWORD chunk = static_cast<DWORD>(std::min<qsizetype>(left, 1 << 30));
        DWORD written = 0;
        if (!::WriteFile(handle, data, chunk, &written, nullptr))
            return lastError();
        data += written;
        left -= written;
    }
    return ::FlushFileBuffers(handle) ? QString() : lastError();
}

} // namespace mapanalyzer::windows
#endif
