#pragma once

#include <functional>
#include <memory>
#include <optional>

// Reads of another process's files, made on a thread apart and waited for a
// bounded time: such a read can hang for ever (a file on a FUSE mount whose
// daemon was stopped, a sandbox's root, a process stuck in a page fault
// while holding its memory's lock), and the event loop must never wait for
// one. A read that does not finish in time answers nothing and goes on
// alone; later reads use another thread, up to a few stuck ones, and past
// them are not made at all.
namespace BoundedRead {

constexpr int defaultTimeoutMs = 1000;
constexpr int maxStuckThreads = 4;

namespace detail {
// Runs `job` on the reading thread; false when it did not finish in time or
// could not be run.
bool runFor(std::function<void()> job, int timeoutMs);
} // namespace detail

// `read` must own everything it uses (capture by value): after a timeout it
// outlives the caller's frame.
template <typename T>
std::optional<T> run(std::function<T()> read, int timeoutMs = defaultTimeoutMs)
{
    auto result = std::make_shared<std::optional<T>>();
    if (!detail::runFor([result, read = std::move(read)] { *result = read(); }, timeoutMs))
        return std::nullopt;
    return *result;
}

// Threads given up on and still stuck in their read.
int stuckThreads();

} // namespace BoundedRead
