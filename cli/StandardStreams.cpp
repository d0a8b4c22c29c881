#include "cli/StandardStreams.h"

#include "output/TextEscape.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace mapanalyzer {

// Writes to descriptor 1 itself: the C library's buffer forgets why a write failed once a
// later call sets errno, and a report needs the cause (a full disk, a closed stream).
class StandardStreams::OutputBuffer : public std::streambuf {
public:
    OutputBuffer() { setp(buffer_, buffer_ + sizeof buffer_); }

    bool failed() const { return error_ != 0; }
    std::string cause() const { return std::strerror(error_); }

protected:
    int_type overflow(int_type c) override
    {
        if (!drain())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            sputc(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }

    int sync() override { return drain() ? 0 : -1; }

private:
    // Everything buffered goes out, or the first failure is kept and the rest is dropped.
    bool drain()
    {
        const char *data = pbase();
        std::size_t left = static_cast<std::size_t>(pptr() - pbase());
        setp(buffer_, buffer_ + sizeof buffer_);
        while (left > 0 && !failed()) {
#ifdef _WIN32
            const int written = ::_write(1, data, static_cast<unsigned>(left));
#else
            const ssize_t written = ::write(1, data, left);
#endif
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                error_ = written < 0 ? errno : EIO;
                break;
            }
            data += written;
            left -= static_cast<std::size_t>(written);
        }
        return !failed();
    }

    char buffer_[1 << 16];
    int error_ = 0;
};

StandardStreams::StandardStreams() : output_(std::make_unique<OutputBuffer>())
{
#ifdef _WIN32
    outputClosed_ = ::_get_osfhandle(1) == -1;
#else
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    // Each open takes the lowest free number, which is the closed stream's.
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            ::open("/dev/null", O_RDONLY);
            outputClosed_ = outputClosed_ || fd == 1;
        }
#endif
    previous_ = std::cout.rdbuf(output_.get());
}

StandardStreams::~StandardStreams()
{
    std::cout.flush();
    std::cout.rdbuf(previous_);
}

int StandardStreams::finish(int status)
{
    std::cout.flush();
    bool outputFailed = !std::cout.good() || output_->failed();
    std::string cause = outputClosed_ ? std::string("standard output is closed") : output_->cause();
#ifndef _WIN32
    // Some file systems (NFS) report a write that failed only when the file is closed.
    if (const int copy = outputFailed ? -1 : ::dup(1); copy >= 0 && ::close(copy) != 0) {
        outputFailed = true;
        cause = std::strerror(errno);
    }
#endif
    if (outputFailed)
        std::cerr << "mapcheck: <stdout>: cannot write the output: " << escapedText(cause) << '\n';
    std::cerr.flush();
    const bool errorsFailed = !std::cerr.good() || std::ferror(stderr);
    return outputFailed || errorsFailed ? 2 : status;
}

} // namespace mapanalyzer
