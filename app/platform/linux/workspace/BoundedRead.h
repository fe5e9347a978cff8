#pragma once

#include <QByteArray>

#include <functional>
#include <memory>
#include <optional>

// Reads of another process's files, made on a thread apart and waited for a
// bounded time: such a read can hang for ever (a file on a FUSE mount whose
// daemon was stopped, a sandbox's root, a process stuck in a page fault
// while holding its memory's lock), and the event loop must never wait for
// one. A read that does not finish in time answers nothing and goes on
// alone; later reads use another thread. What got stuck is not read again
// until that read comes back, so one hanging file costs one thread, and
// everything else is still read. Past many stuck threads nothing is read.
namespace BoundedRead {

constexpr int defaultTimeoutMs = 1000;
// A thread stuck in the kernel costs little more than its stack: enough
// that a user's hanging files, each stuck once, leave the rest readable.
constexpr int maxStuckThreads = 64;

namespace detail {
// Runs `job` on the reading thread; false when it did not finish in time or
// could not be run, or when a read of `key` is stuck still.
bool runFor(const QByteArray &key, std::function<void()> job, int timeoutMs);
} // namespace detail

// `key` names what is read (its path): a read of a key whose earlier read is
// stuck fails at once. `read` must own everything it uses (capture by
// value): after a timeout it outlives the caller's frame.
template <typename T>
std::optional<T> run(const QByteArray &key, std::function<T()> read, int timeoutMs = defaultTimeoutMs)
{
    auto result = std::make_shared<std::optional<T>>();
    if (!detail::runFor(key, [result, read = std::move(read)] { *result = read(); }, timeoutMs))
        return std::nullopt;
    return *result;
}

// Threads given up on and still stuck in their read.
int stuckThreads();

} // namespace BoundedRead
