#pragma once
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mapanalyzer {

// What a file carries besides its bytes, read once so that a copy or a replacement of the
// file can be given the same: owner and group, permission bits, extended attributes (the
// access control lists among them) and the modification time. On Windows only the
// modification time is kept here; the attributes go with the atomic replacement.
class FileMetadata {
public:
    // Links followed; what cannot be read stays empty (a file without metadata to give).
    static FileMetadata of(const QString &path);

    // How many names the file has: a file with more than one is written in place.
    std::uint64_t linkCount() const { return links_; }

    // Owner and group (where the process may give them), then the permission bits, then the
    // extended attributes exactly, none more and none fewer; false when the owner, the group
    // or an attribute could not be given, so that the file is not the same. `handle` is an open
    // descriptor (Windows: a HANDLE).
    bool giveTo(std::intptr_t handle) const;
    // The modification time, for a backup that should say when its map was last written.
    void giveTimeTo(std::intptr_t handle) const;

private:
    std::uint64_t links_ = 1;
#ifndef _WIN32
    bool known_ = false;
    unsigned owner_ = 0;
    unsigned group_ = 0;
    unsigned mode_ = 0;
    std::int64_t modifiedSeconds_ = 0;
    long modifiedNanoseconds_ = 0;
    std::vector<std::pair<std::string, QByteArray>> attributes_;
#else
    std::uint64_t modified_ = 0; // FILETIME, 100 ns units
#endif
};

} // namespace mapanalyzer
