#pragma once
#include <QString>

namespace mapanalyzer {

// Puts the folder entry of a file just named (created or renamed) on the disk, so that a
// power cut does not lose the name; best effort, where the system offers it (not Windows,
// whose renames with write-through are already on the disk).
void syncFolderOf(const QString &file);

} // namespace mapanalyzer
