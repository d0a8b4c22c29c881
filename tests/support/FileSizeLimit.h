#pragma once
// A file size limit for this process while it lives, the way a disk that fills up breaks a
// write off; root is bound by it too. POSIX only.
#include <csignal>
#include <sys/resource.h>

namespace mapanalyzer::test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = saved_;
        limit.rlim_cur = bytes;
        set_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool set() const { return set_; }

private:
    struct rlimit saved_ {};
    void (*previous_)(int) = nullptr;
    bool set_ = false;
};

} // namespace mapanalyzer::test
