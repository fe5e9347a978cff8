#include "platform/linux/workspace/BoundedRead.h"

#include <QHash>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace BoundedRead {

namespace {

struct Reader;
void unstuck(const Reader &reader);

// One reading thread: runs its jobs in turn until it is retired.
struct Reader {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::pair<QByteArray, std::packaged_task<void()>>> jobs;
    QByteArray current; // what the job it runs reads
    bool retired = false;
    QByteArray stuckOn; // set with `retired`, under g_mutex

    static void loop(std::shared_ptr<Reader> self)
    {
        for (;;) {
            std::packaged_task<void()> job;
            {
                std::unique_lock lock(self->mutex);
                self->wake.wait(lock, [&] { return self->retired || !self->jobs.empty(); });
                if (self->jobs.empty()) {
                    lock.unlock();
                    unstuck(*self);
                    return;
                }
                self->current = std::move(self->jobs.front().first);
                job = std::move(self->jobs.front().second);
                self->jobs.pop_front();
            }
            job();
        }
    }
};

std::mutex g_mutex;
std::shared_ptr<Reader> g_reader;
int g_stuck = 0;
// What the stuck threads read: read again, it would most likely hang again,
// so it is not tried until that read comes back. Anything else still is.
QHash<QByteArray, int> g_stuckOn;

// A retired thread whose read came back at last is stuck no more.
void unstuck(const Reader &reader)
{
    std::lock_guard lock(g_mutex);
    --g_stuck;
    if (const auto it = g_stuckOn.find(reader.stuckOn); it != g_stuckOn.end() && --*it <= 0)
        g_stuckOn.erase(it);
}

} // namespace

namespace detail {

bool runFor(const QByteArray &key, std::function<void()> job, int timeoutMs)
{
    std::future<void> done;
    std::shared_ptr<Reader> reader;
    {
        std::lock_guard lock(g_mutex);
        if (g_stuckOn.contains(key))
            return false;
        if (!g_reader) {
            if (g_stuck >= maxStuckThreads)
                return false;
            auto fresh = std::make_shared<Reader>();
            try {
                std::thread(Reader::loop, fresh).detach();
            } catch (const std::system_error &) {
                // No thread to be had (RLIMIT_NPROC): this read fails, the
                // next tries again.
                return false;
            }
            g_reader = std::move(fresh);
        }
        reader = g_reader;
        std::packaged_task<void()> task(std::move(job));
        done = task.get_future();
        {
            std::lock_guard readerLock(reader->mutex);
            reader->jobs.emplace_back(key, std::move(task));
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
            // The read it is in, which may be another caller's ahead of ours.
            reader->stuckOn = reader->current.isEmpty() ? key : reader->current;
            reader->retired = true;
        }
        reader->wake.notify_one();
        g_reader.reset();
        ++g_stuck;
        ++g_stuckOn[reader->stuckOn];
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
