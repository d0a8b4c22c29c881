#pragma once
#include <QString>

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
};

} // namespace mapanalyzer
