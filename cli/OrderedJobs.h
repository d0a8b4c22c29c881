#pragma once
#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace mapanalyzer {

// Runs jobs 0 to count - 1 on up to `workers` threads and hands each result to `take` on the
// calling thread, in index order, as soon as it and every one before it are done. A job starts
// only while fewer than `workers` results are held (running, done and waiting for an earlier
// one, or being taken), so that what is held at once follows `workers`, not `count`. With one
// worker, or when no thread can be made, the jobs run one after another on the calling thread.
// What a job or `take` throws stops the jobs not yet begun and leaves once the running ones end.
template <class Result, class Run, class Take>
void runInOrder(std::size_t count, std::size_t workers, Run run, Take take)
{
    workers = std::min(std::max<std::size_t>(workers, 1), count);
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::optional<Result>> done(count);
    std::size_t begun = 0; // jobs started
    std::size_t taken = 0; // results handed over and let go
    bool stopping = false;
    std::exception_ptr failure;
    const auto fail = [&](std::unique_lock<std::mutex> &lock) {
        if (!lock.owns_lock())
            lock.lock();
        if (!failure)
            failure = std::current_exception();
        stopping = true;
        changed.notify_all();
    };
    const auto work = [&] {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return stopping || begun == count || begun < taken + workers; });
            if (stopping || begun == count)
                return;
            const std::size_t job = begun++;
            lock.unlock();
            try {
                Result result = run(job);
                lock.lock();
                done[job].emplace(std::move(result));
                changed.notify_all();
            } catch (...) {
                fail(lock);
                return;
            }
        }
    };

    std::vector<std::thread> pool;
    for (std::size_t t = 0; workers > 1 && t < workers; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error &) { // as many as the system gives
            break;
        }
    }
    if (pool.empty()) {
        for (std::size_t job = 0; job < count; ++job)
            take(job, run(job));
        return;
    }
    for (std::size_t job = 0; job < count; ++job) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stopping || done[job].has_value(); });
        if (stopping)
            break;
        std::optional<Result> result = std::move(done[job]);
        done[job].reset();
        lock.unlock();
        try {
            take(job, std::move(*result));
            result.reset();
        } catch (...) {
            fail(lock);
            break;
        }
        lock.lock();
        ++taken;
        changed.notify_all();
    }
    for (std::thread &thread : pool)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace mapanalyzer
