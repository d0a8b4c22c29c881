#pragma once
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <optional>

namespace mapanalyzer {

// The file a name stands for, whatever its spelling: the device and the file's number on it
// (on Windows the volume serial and file index), and what kind of file it is.
struct FileIdentity {
    enum class Kind { Regular, Folder, Other }; // Other: a device, pipe or socket

    Kind kind = Kind::Other;
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    bool numbered = true; // false where the system gives no number (Windows pipes and devices)

    bool sameFileAs(const FileIdentity &other) const
    {
        return numbered && other.numbered && device == other.device && file == other.file;
    }

    // Links followed; nullopt when nothing of that name exists or it cannot be looked at.
    static std::optional<FileIdentity> of(const QString &path);
    // What standard input is connected to; nullopt when it is closed.
    static std::optional<FileIdentity> ofStandardInput();
#ifndef Q_OS_WIN
    // A name as the system's bytes, which need not be UTF-8: links followed, as `of`.
    static std::optional<FileIdentity> ofNativeName(const char *name);
#endif
};

// One state of a file's content as the system keeps it: which file, how long, when last
// written. Two readings that agree saw the same content, unless a writer also put the
// modification time back.
struct FileVersion {
    FileIdentity identity;
    std::int64_t size = 0;
    std::int64_t modified = 0; // nanoseconds (Windows: 100 ns units) since the system's epoch

    bool operator==(const FileVersion &other) const
    {
        return identity.sameFileAs(other.identity) && size == other.size && modified == other.modified;
    }

    // Links followed; nullopt when nothing of that name exists or it cannot be looked at.
    static std::optional<FileVersion> of(const QString &path);
    // The file an open descriptor (on Windows, a handle) stands for.
    static std::optional<FileVersion> ofOpen(qintptr handle);
};

} // namespace mapanalyzer
