#pragma once
#include "cli/MapInputs.h"

#include <QByteArray>

#include <optional>
#include <string>

namespace mapanalyzer {

// The file --write-baseline names, looked at as the call starts and again when the baseline is
// written at the end. Only a new file or an earlier baseline is replaced: never one of the
// call's maps, however named, another file, a folder, a device or a pipe. A link the user had
// made before the start is followed at the end as at the start; one that appeared meanwhile
// is not.
class BaselineTarget {
public:
    // Looks at the file; before any map is read.
    BaselineTarget(std::string path, const MapInputs &maps);

    const std::string &path() const { return path_; }
    // Why the call must not start, as said after the file's name; nullopt when it may.
    const std::optional<std::string> &refusal() const { return refusal_; }
    // Replaces the file by the baseline unless it has become what may not be replaced; the
    // message, as said after the file's name, when it was not written.
    std::optional<std::string> write(const QByteArray &baseline) const;

private:
    std::string path_;
    const MapInputs &maps_;
    bool wasLink_ = false;
    std::optional<std::string> refusal_;
};

} // namespace mapanalyzer
