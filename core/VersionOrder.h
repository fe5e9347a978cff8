#pragma once

#include <QStringView>

#include <compare>

// The order of version texts: dot-separated parts, each compared as a whole
// number when it is one ("1.10" after "1.9"), missing parts counting as 0
// ("1.2" equals "1.2.0"); a pre-release suffix after "-" ranks below the same
// version without one ("1.2.0-beta" before "1.2.0"), its own dot-separated
// identifiers compared as numbers when numeric, else as text without regard
// to case, numbers before text, and fewer identifiers first. Build metadata
// after "+" is ignored. Used for every comparison of releases and builds.
namespace VersionOrder {

std::weak_ordering compare(QStringView a, QStringView b);

// True when `candidate` ranks above `current`.
inline bool isNewer(QStringView candidate, QStringView current)
{
    return compare(candidate, current) == std::weak_ordering::greater;
}

} // namespace VersionOrder
