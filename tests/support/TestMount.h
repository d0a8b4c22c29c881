#pragma once
// File systems mounted for one test, so that root meets the faults permissions would give
// anyone else. Mounting needs privileges a test may not have: each call says whether it worked.
#include <QString>

namespace mapanalyzer::test {

// Detached when the object goes. Windows has no such mounts: every call fails there.
class Mount {
public:
    Mount() = default;
    Mount(const Mount &) = delete;
    Mount &operator=(const Mount &) = delete;
    ~Mount();

    // A tmpfs of `kib` KiB over the folder.
    bool tmpfs(const QString &folder, int kib);
    // The file or folder made read-only in place, for root too.
    bool readOnly(const QString &path);
    // `source` shown at `target` as well, writable (a file in a read-only folder stays writable).
    bool bind(const QString &source, const QString &target);

private:
    bool attach(const QString &path, bool mounted);
    QString target_;
};

} // namespace mapanalyzer::test
