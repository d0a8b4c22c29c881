/*
 * Opens the folder that holds a file and flushes it with fsync; does nothing on Windows.
 */
#include "repair/SyncedFolder.h"

#include <QFile>
#include <QFileInfo>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace mapanalyzer {

void syncFolderOf(const QString &file)
{
#ifndef _WIN32
    // For a bare file name path() gives ".", so the current folder is synced.
    const int fd = ::open(QFile::encodeName(QFileInfo(file).path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
#else
    (void)file;
#endif
}

} // namespace mapanalyzer
