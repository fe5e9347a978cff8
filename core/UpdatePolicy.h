#pragma once

// Installing an update means quitting, and quitting while blocking is an
// escape: updates wait until blocking ends.
namespace UpdatePolicy {

constexpr bool mayInstall(bool blocking)
{
    return !blocking;
}

constexpr bool mustCancelTermination(bool blocking, bool updatePending)
{
    return blocking && updatePending;
}

} // namespace UpdatePolicy
