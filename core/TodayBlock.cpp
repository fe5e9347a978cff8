/*
 * Turns a day's rules into JSON bytes and back, and merges them into a configuration read from the
 * file. The merge starts from a copy of the file's configuration and, when the record's day is
 * today, overwrites just the settings that would weaken the block. Tightened settings stay as the
 * file has them, and one flag gathers whether anything was overwritten.
 */
#include "TodayBlock.h"

#include <QJsonDocument>
#include <QJsonObject>

QByteArray TodayBlock::toFileBytes() const
{
    const QJsonObject o{{QStringLiteral("day"), day}, {QStringLiteral("rules"), rules.toJson()}};
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

std::optional<TodayBlock> TodayBlock::fromFileBytes(const QByteArray &bytes)
{
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    const QJsonValue day = doc.object().value(QStringLiteral("day"));
    const QJsonValue rules = doc.object().value(QStringLiteral("rules"));
    // For bytes that don't parse, object() is empty and both lookups give undefined values, so
    // they can come before this check.
    if (!doc.isObject() || !day.isString() || !rules.isObject())
        return std::nullopt;
    const auto config = Config::fromJson(QJsonDocument(rules.toObject()).toJson());
    if (!config)
        return std::nullopt;
    return TodayBlock{day.toString(), *config};
}

namespace {

// Puts back what `kept` has and `list` lacks, after what the list holds.
bool keepAll(QStringList &list, const QStringList &kept)
{
    bool changed = false;
    for (const QString &item : kept) {
        // The match is exact and case-sensitive: an entry whose case was changed counts as
        // removed, and the kept spelling is added beside it.
        if (!list.contains(item)) {
            list.append(item);
            changed = true;
        }
    }
    return changed;
}

// A lower value waiting for a day that has come is a lowering of today.
bool keepGoal(Count &goal, std::optional<Count> &pending, std::optional<QString> &pendingDay, Count keptGoal,
              const std::optional<Count> &keptPending, const std::optional<QString> &keptPendingDay,
              const QString &today)
{
    bool changed = false;
    if (goal < keptGoal) {
        goal = keptGoal;
        changed = true;
    }
    const bool dueToday = pending && pendingDay && *pendingDay <= today;
    // Compared with the goal after it was put back. With a kept goal of 500 and a file saying 300
    // now and 400 from today, 400 is a lowering of 500, though not of 300. A pending value
    // identical to the kept one was already due and stays.
    if (dueToday && (pending != keptPending || pendingDay != keptPendingDay) && *pending < goal) {
        pending = keptPending;
        pendingDay = keptPendingDay;
        changed = true;
    }
    return changed;
}

} // namespace

TodayBlock::Held TodayBlock::hold(const Config &file, const QString &today) const
{
    Held held{file, false};
    if (day != today)
        return held;
    Config &c = held.config;
    bool loosened = false;

    // The |= runs each call even after an earlier one returned true; a short-circuiting || would
    // skip the remaining rules.
    loosened |= keepAll(c.blockedApps, rules.blockedApps);
    loosened |= keepAll(c.blockedDomains, rules.blockedDomains);
    loosened |= keepGoal(c.goal, c.pendingGoal, c.pendingGoalDate, rules.goal, rules.pendingGoal,
                         rules.pendingGoalDate, today);
    loosened |= keepGoal(c.minutesGoal, c.pendingMinutesGoal, c.pendingMinutesGoalDate, rules.minutesGoal,
                         rules.pendingMinutesGoal, rules.pendingMinutesGoalDate, today);
    if (c.warningSeconds > rules.warningSeconds) {
        c.warningSeconds = rules.warningSeconds;
        loosened = true;
    }
    // Mirrors keepGoal with the direction reversed, since here the higher value is the looser one.
    const bool dueWarning = c.pendingWarningSeconds && c.pendingWarningSecondsDate
        && *c.pendingWarningSecondsDate <= today && *c.pendingWarningSeconds > c.warningSeconds;
    if (dueWarning && (c.pendingWarningSeconds != rules.pendingWarningSeconds
                       || c.pendingWarningSecondsDate != rules.pendingWarningSecondsDate)) {
        c.pendingWarningSeconds = rules.pendingWarningSeconds;
        c.pendingWarningSecondsDate = rules.pendingWarningSecondsDate;
        loosened = true;
    }

    const bool wasActive = rules.setupComplete && rules.blocking.isActive(today);
    if ((wasActive && !(c.setupComplete && c.blocking.isActive(today))) || (rules.setupComplete && !c.setupComplete)) {
        c.setupComplete = rules.setupComplete;
        c.blocking = rules.blocking;
        loosened = true;
    }
    // Still needed after the step above, which passes over a file whose block is active today by
    // other means than alwaysOn.
    if (rules.blocking.alwaysOn && !c.blocking.alwaysOn) {
        c.blocking.alwaysOn = true;
        loosened = true;
    }
    // Any difference counts, even a longer sprint; one the file adds where the record has none for
    // today is kept.
    if (rules.sprint && rules.sprint->day == today && c.sprint != rules.sprint) {
        c.sprint = rules.sprint;
        loosened = true;
    }
    held.loosened = loosened;
    return held;
}
