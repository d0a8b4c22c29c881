// The pool that runs a call's maps: results in order, and never more held at once than there
// are workers, however long the first job takes.
#include "cli/OrderedJobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace mapanalyzer {
namespace {

// Counts the results alive at once, as a map's run would be held.
struct Held {
    explicit Held(std::size_t job, std::atomic<int> &alive, std::atomic<int> &most) : job(job), alive(&alive), most(&most)
    {
        count(1);
    }
    Held(Held &&other) noexcept : job(other.job), alive(std::exchange(other.alive, nullptr)), most(other.most) {}
    Held &operator=(Held &&) = delete;
    ~Held() { count(-1); }

    void count(int change)
    {
        if (!alive)
            return;
        const int now = *alive += change;
        for (int seen = *most; now > seen && !most->compare_exchange_weak(seen, now);)
            ;
    }

    std::size_t job;
    std::atomic<int> *alive;
    std::atomic<int> *most;
};

TEST(OrderedJobs, ResultsComeInOrderWhateverTheWorkers)
{
    for (const std::size_t workers : {0u, 1u, 3u, 8u, 40u}) {
        SCOPED_TRACE(workers);
        std::atomic<int> alive{0};
        std::atomic<int> most{0};
        std::vector<std::size_t> taken;
        runInOrder<Held>(
            20, workers, [&](std::size_t job) { return Held(job, alive, most); },
            [&](std::size_t job, Held held) {
                EXPECT_EQ(held.job, job);
                taken.push_back(job);
            });
        EXPECT_EQ(taken.size(), 20u);
        for (std::size_t i = 0; i < taken.size(); ++i)
            EXPECT_EQ(taken[i], i);
        EXPECT_EQ(alive, 0) << "every result let go";
        EXPECT_LE(most, static_cast<int>(std::max<std::size_t>(workers, 1)));
    }
}

// The first job ends only once every later job that may start has ended: those results wait,
// held, and no further job starts until the first is taken.
TEST(OrderedJobs, ASlowFirstJobHoldsBackNoMoreThanTheWorkers)
{
    constexpr std::size_t kWorkers = 4;
    constexpr std::size_t kJobs = 30;
    std::atomic<int> alive{0};
    std::atomic<int> most{0};
    std::mutex mutex;
    std::condition_variable laterDone;
    std::size_t later = 0;          // jobs after the first that have ended
    std::size_t begunBeforeFirst = 0; // jobs begun while the first was not yet taken
    bool firstTaken = false;
    runInOrder<Held>(
        kJobs, kWorkers,
        [&](std::size_t job) {
            std::unique_lock lock(mutex);
            if (!firstTaken)
                ++begunBeforeFirst;
            if (job == 0)
                laterDone.wait(lock, [&] { return later >= kWorkers - 1; });
            else
                ++later;
            laterDone.notify_all();
            return Held(job, alive, most);
        },
        [&](std::size_t job, Held) {
            if (job == 0) {
                const std::lock_guard lock(mutex);
                firstTaken = true;
            }
        });
    EXPECT_EQ(begunBeforeFirst, kWorkers);
    EXPECT_EQ(most, static_cast<int>(kWorkers));
    EXPECT_EQ(alive, 0);
}

TEST(OrderedJobs, AFailureStopsWhatHasNotBegunAndLeaves)
{
    const struct {
        const char *where;
        bool inJob;
    } failures[] = {{"a job", true}, {"take", false}};
    for (const auto &f : failures) {
        SCOPED_TRACE(f.where);
        std::atomic<std::size_t> begun{0};
        std::vector<std::size_t> taken;
        const auto run = [&](std::size_t job) {
            ++begun;
            if (f.inJob && job == 2)
                throw std::runtime_error("job 2");
            return job;
        };
        const auto take = [&](std::size_t job, std::size_t) {
            if (!f.inJob && job == 2)
                throw std::runtime_error("take 2");
            taken.push_back(job);
        };
        EXPECT_THROW(runInOrder<std::size_t>(1000, 2, run, take), std::runtime_error);
        // A job's failure may come while the one before it still waits to be taken.
        const std::vector<std::size_t> beforeTheFailure{0, 1};
        EXPECT_TRUE(taken == beforeTheFailure || (f.inJob && taken == std::vector<std::size_t>{0})) << taken.size();
        EXPECT_LE(begun, 4u) << "no job begins once one has failed, but those already running";
    }
}

} // namespace
} // namespace mapanalyzer
