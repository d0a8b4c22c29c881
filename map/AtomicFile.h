#pragma once
#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace mapanalyzer {

// True when the file exists and may not be written: this user may not write it, or it has no
// write permission bit at all (root, who passes the first test, is held by the second); on
// Windows, the read-only attribute.
bool isReadOnlyFile(const QString &path);

// What writeFileAtomically does with a symbolic link of the file's name.
enum class LinkAtTarget {
    Follow, // the file it leads to is replaced (on Windows the link itself, as before)
    // Refused like a folder. One that appears while the bytes are written is replaced as a
    // name by the rename, never written through.
    Refuse,
};

// Replaces the file's content as one step: the bytes go to a temporary file in the same
// folder, which is flushed and then renamed over the file. An existing file keeps its
// permission bits (and, where the system allows it, its owner and group); on Windows its
// attributes. A read-only file (isReadOnlyFile) is refused, and so is a folder, device or pipe
// of that name rather than replaced. Throws MapError naming the path and the cause; on failure
// the existing file is untouched.
void writeFileAtomically(const QString &path, const QByteArray &bytes, LinkAtTarget link = LinkAtTarget::Follow);

// Writes every byte to the open file; gives the system's cause when that fails, else an
// empty text. A short write (disk full, file size limit) is a failure.
QString writeWholeFile(QFileDevice &file, const QByteArray &bytes);

} // namespace mapanalyzer
