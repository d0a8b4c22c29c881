/*
 * Starts a command as a child process, measures it and reduces repeated runs to medians. runChild
 * spawns the program, blocks until it ends and returns one sample; mediansOf takes the samples of
 * several runs and puts each figure through median. Nothing is kept between calls.
 */
#include "bench/ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>

extern char **environ;

namespace mapanalyzer::bench {

ChildSample runChild(const std::vector<std::string> &arguments, const std::string &output)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // O_TRUNC drops an earlier run's output, so the size read at the end counts this run alone.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char *> args;
    for (const std::string &argument : arguments)
        args.push_back(const_cast<char *>(argument.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    // posix_spawn does not search PATH, and it returns its error number instead of setting errno.
    const int spawned = posix_spawn(&child, args.front(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + arguments.front());
    int status = 0;
    rusage usage{};
    // Gives this child's usage, where getrusage(RUSAGE_CHILDREN) would carry over the peak of an
    // earlier, larger child.
    if (::wait4(child, &status, 0, &usage) != child)
        throw std::runtime_error("lost the child process " + arguments.front());
    if (!WIFEXITED(status))
        throw std::runtime_error(arguments.front() + " did not exit normally");
    ChildSample sample;
    sample.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto toSeconds = [](const timeval &t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    sample.cpuSeconds = toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
    sample.peakKb = usage.ru_maxrss;
    sample.outputBytes = std::filesystem::file_size(output);
    sample.exitCode = WEXITSTATUS(status);
    return sample;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    if (n == 0)
        return 0;
    // Sorted 1, 2, 4, 9 gives (2 + 4) / 2 = 3; sorted 1, 3, 5 gives values[1] = 3.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Each figure has its own median, so the three may come from different runs.
ChildMedians mediansOf(const std::vector<ChildSample> &samples)
{
    std::vector<double> times, cpu, peaks;
    for (const ChildSample &s : samples) {
        times.push_back(s.seconds);
        cpu.push_back(s.cpuSeconds);
        peaks.push_back(static_cast<double>(s.peakKb));
    }
    return {median(times), median(cpu), median(peaks)};
}

} // namespace mapanalyzer::bench
