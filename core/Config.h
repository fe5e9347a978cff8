#pragma once

#include "AppPrograms.h"
#include "BlockingDay.h"
#include "DailyGoal.h"
#include "Sprint.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// Everything Inkfence remembers between runs, apart from the service token.
struct Config {
    Count goal = 500;
    std::optional<Count> pendingGoal;
    std::optional<QString> pendingGoalDate; // "yyyy-MM-dd"
    Count minutesGoal = 0;
    std::optional<Count> pendingMinutesGoal;
    std::optional<QString> pendingMinutesGoalDate;
    Count mockMinutes = 0; // reserved developer counters: carried, never used
    bool setupComplete = false;
    BlockingDay blocking;
    std::optional<Sprint> sprint;
    QStringList blockedApps = defaultBlockedApps();
    // The programs of the listed apps, recorded as each was listed.
    ProgramsById blockedAppPrograms;
    QStringList blockedDomains = defaultBlockedDomains();
    Count warningSeconds = 10;
    // A longer warning chosen while blocking, and the day it takes effect.
    std::optional<Count> pendingWarningSeconds;
    std::optional<QString> pendingWarningSecondsDate;
    Count mockWords = 0;
    QString mockDate;

    static QStringList defaultBlockedApps();
    static QStringList defaultBlockedDomains();

    QJsonObject toJson() const;
    // Indented UTF-8 JSON with sorted keys, as the file holds it.
    QByteArray toFileBytes() const;

    // Nothing when the bytes are not a JSON object or a known key has the
    // wrong type. A damaged `blocking` or `sprint` falls back on its own.
    static std::optional<Config> fromJson(const QByteArray &bytes);

    bool operator==(const Config &) const = default;
};
