#include "platform/linux/workspace/BoundedRead.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace BoundedRead {

namespace {

void unstuck();

// One reading thread: runs its jobs in turn until it is retired.
struct Reader {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::packaged_task<void()>> jobs;
    bool retired = false;

    static void loop(std::shared_ptr<Reader> self)
    {
        for (;;) {
            std::packaged_task<void()> job;
            {
                std::unique_lock lock(self->mutex);
                self->wake.wait(lock, [&] { return self->retired || !self->jobs.empty(); });
                if (self->jobs.empty()) {
                    lock.unlock();
                    unstuck();
                    return;
                }
                job = std::move(self->jobs.front());
                self->jobs.pop_front();
            }
            job();
        }
    }
};

std::mutex g_mutex;
std::shared_ptr<Reader> g_reader;
int g_stuck = 0;

// A retired thread whose read came back at last is stuck no more.
void unstuck()
{
    std::lock_guard lock(g_mutex);
    --g_stuck;
}

} // namespace

namespace detail {

bool runFor(std::function<void()> job, int timeoutMs)
{
    std::future<void> done;
    std::shared_ptr<Reader> reader;
    {
        std::lock_guard lock(g_mutex);
        if (!g_reader) {
            if (g_stuck >= maxStuckThreads)
                return false;
            g_reader = std::make_shared<Reader>();
            std::thread(Reader::loop, g_reader).detach();
        }
        reader = g_reader;
        std::packaged_task<void()> task(std::move(job));
        done = task.get_future();
        {
            std::lock_guard readerLock(reader->mutex);
            reader->jobs.push_back(std::move(task));
        }
        reader->wake.notify_one();
    }
    if (done.wait_for(std::chrono::milliseconds(timeoutMs)) == std::future_status::ready)
        return true;
    // That thread is stuck: it ends when its read does, if ever.
    std::lock_guard lock(g_mutex);
    if (g_reader == reader) {
        {
            std::lock_guard readerLock(reader->mutex);
            reader->retired = true;
        }
        reader->wake.notify_one();
        g_reader.reset();
        ++g_stuck;
    }
    return false;
}

} // namespace detail

int stuckThreads()
{
    std::lock_guard lock(g_mutex);
    return g_stuck;
}

} // namespace BoundedRead
