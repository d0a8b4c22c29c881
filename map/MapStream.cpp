#include "map/MapStream.h"

#include "map/MapError.h"
#include "map/XmlStreamCheck.h"

#include <cerrno>
#include <system_error>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <QFile>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#endif

namespace mapanalyzer {

namespace {

constexpr qsizetype kPiece = 1 << 16;

MapError readFailure(const std::string &name, const std::string &path)
{
    const std::error_code cause(errno, std::generic_category());
    return fileError(MapErrorKind::Read, "cannot read " + name + ": " + cause.message(), path, cause);
}

// Keeps `piece` after the bytes read so far; false once they cannot begin a map.
bool keep(QByteArray &bytes, XmlStreamCheck &check, const char *piece, qsizetype size)
{
    const qsizetype from = bytes.size();
    bytes.append(piece, size);
    return check.accepts(bytes, from);
}

#ifndef _WIN32

constexpr int kWaitMilliseconds = 100;

// Closes the descriptor whichever way the reading ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { ::close(fd_); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

private:
    int fd_;
};

// Waits for bytes with poll(), so that `stopCheck` is heard however long none come.
QByteArray readPieces(int fd, const std::string &name, const std::string &path, const StreamStopCheck &stopCheck)
{
    QByteArray bytes;
    XmlStreamCheck check;
    char piece[kPiece];
    for (;;) {
        if (stopCheck)
            stopCheck();
        pollfd ready{fd, POLLIN, 0};
        const int events = ::poll(&ready, 1, kWaitMilliseconds);
        if (events == 0 || (events < 0 && errno == EINTR))
            continue;
        if (events < 0)
            throw readFailure(name, path);
        const ssize_t size = ::read(fd, piece, sizeof piece);
        if (size < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (size < 0)
            throw readFailure(name, path);
        if (size == 0 || !keep(bytes, check, piece, size))
            return bytes;
    }
}

#endif

} // namespace

#ifndef _WIN32

QByteArray readMapStream(const QString &path, const StreamStopCheck &stopCheck)
{
    const std::string name = path.toStdString();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw readFailure("\"" + name + "\"", name);
    const Descriptor closed(fd);
    return readPieces(fd, "\"" + name + "\"", name, stopCheck);
}

QByteArray readStandardInputMap(const StreamStopCheck &stopCheck)
{
    return readPieces(0, "standard input", {}, stopCheck);
}

#else

// A pipe's read cannot be waited for with a time limit here: the pieces come as the console or
// the pipe gives them.
QByteArray readStandardInputMap(const StreamStopCheck &stopCheck)
{
    ::_setmode(::_fileno(stdin), _O_BINARY);
    QByteArray bytes;
    XmlStreamCheck check;
    char piece[kPiece];
    for (;;) {
        if (stopCheck)
            stopCheck();
        const int size = ::_read(0, piece, static_cast<unsigned>(kPiece));
        if (size < 0)
            throw readFailure("standard input", {});
        if (size == 0 || !keep(bytes, check, piece, size))
            return bytes;
    }
}

#endif

} // namespace mapanalyzer
