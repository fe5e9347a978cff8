#pragma once

#include "DailyGoal.h"

#include <QString>

#include <optional>

class KeptState;

// Today's counts as the writing service last gave them, kept in a small file
// so that a restarted Inkfence blocks from them at once instead of from 0
// until the service answers. They are worth nothing on another day.
struct DayCounts {
    QString day; // "yyyy-MM-dd"
    Count words = 0;
    Count minutes = 0;
    bool operator==(const DayCounts &) const = default;

    // Nothing for a missing or damaged file.
    static std::optional<DayCounts> read(const QString &path);
    // Failures are ignored: the counts in memory stay right, and the next
    // answer writes again.
    void write(const QString &path, KeptState *kept) const;
    static void forget(const QString &path, KeptState *kept);
};
