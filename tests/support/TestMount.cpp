/*
 * Mounts file systems through the Unix mount calls and undoes the mount when the object is
 * destroyed. The mounting methods pass their outcome to attach(), which remembers the target for
 * the destructor only on success. There is room for one target, so use one object per mount.
 */
#include "support/TestMount.h"

#include <QFile>

#include <string>
#ifdef Q_OS_UNIX
#include <sys/mount.h>
#endif

namespace mapanalyzer::test {

#ifdef Q_OS_UNIX

Mount::~Mount()
{
    // MNT_DETACH also works while files below are still open, where a plain unmount fails as busy.
    if (!target_.isEmpty())
        ::umount2(QFile::encodeName(target_).constData(), MNT_DETACH);
}

bool Mount::tmpfs(const QString &folder, int kib)
{
    const std::string options = "size=" + std::to_string(kib) + "k";
    return attach(folder, ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.c_str()) == 0);
}

bool Mount::readOnly(const QString &path)
{
    const QByteArray p = QFile::encodeName(path);
    // A bind mount ignores the read-only flag when first made, so a remount has to add it. The
    // target is remembered before that, so a failed remount still gets its bind undone.
    if (!attach(path, ::mount(p.constData(), p.constData(), nullptr, MS_BIND, nullptr) == 0))
        return false;
    return ::mount(p.constData(), p.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

bool Mount::bind(const QString &source, const QString &target)
{
    return attach(target, ::mount(QFile::encodeName(source).constData(), QFile::encodeName(target).constData(),
                                  nullptr, MS_BIND, nullptr) == 0);
}

bool Mount::attach(const QString &path, bool mounted)
{
    if (mounted)
        target_ = path;
    return mounted;
}

#else

Mount::~Mount() = default;
bool Mount::tmpfs(const QString &, int) { return false; }
bool Mount::readOnly(const QString &) { return false; }
bool Mount::bind(const QString &, const QString &) { return false; }
bool Mount::attach(const QString &, bool) { return false; }

#endif

} // namespace mapanalyzer::test
