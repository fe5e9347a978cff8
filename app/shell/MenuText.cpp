/*
 * Pure functions that turn counts, times and flags into the wording of the menu. The current time
 * and the time zone come in as arguments, so the same input gives the same text, apart from the
 * locale's clock format. refreshTitle() relies on whenText(), and both take their seconds from
 * secondsUntil().
 */
#include "shell/MenuText.h"

#include <QLocale>

namespace MenuText {

qint64 secondsUntil(const QDateTime &when, const QDateTime &now)
{
    // Adding 999 before the division rounds up: 1 ms gives 1 and 1001 ms gives 2, so a countdown
    // doesn't reach 0 early. Times already past are cut towards zero.
    const qint64 ms = now.msecsTo(when);
    return ms <= 0 ? ms / 1000 : (ms + 999) / 1000;
}

QString todayLine(const GoalStage &stage, Count goal, Count minutesGoal)
{
    switch (stage.kind) {
    case GoalStage::Kind::Words: {
        QString line = QStringLiteral("%1 / %2 words today").arg(stage.done).arg(stage.target);
        // A goal below 1 counts as not set, so its half of the line is left out.
        if (minutesGoal >= 1)
            line += QStringLiteral(" \u00b7 then %1 minutes").arg(minutesGoal);
        return line;
    }
    case GoalStage::Kind::Minutes: {
        QString line = QStringLiteral("%1 / %2 minutes today").arg(stage.done).arg(stage.target);
        if (goal >= 1)
            line += QStringLiteral(" \u00b7 words done");
        return line;
    }
    case GoalStage::Kind::Met:
        break;
    }
    return QStringLiteral("Goal met");
}

QString sprintStatus(const std::optional<Sprint> &sprint, Count todayWords, Count todayMinutes, const QDateTime &now)
{
    if (!sprint)
        return {};
    const Count written = sprint->written(todayWords, todayMinutes);
    if (sprint->isClock())
        return QStringLiteral("Sprint: %1 left").arg(sprint->menuBarText(todayWords, todayMinutes, now));
    if (const auto *w = std::get_if<Sprint::WritingMinutes>(&sprint->kind)) {
        // Until a baseline is there, progress can't be measured, so only the target is shown.
        if (!w->baseline)
            return QStringLiteral("Sprint: %1 minutes of writing (starting\u2026)").arg(w->target);
        return QStringLiteral("Sprint: %1 of %2 minutes of writing").arg(written).arg(w->target);
    }
    // std::get throws if the sprint is of another kind, so the kinds handled above must return
    // first.
    return QStringLiteral("Sprint: %1 of %2 words").arg(written).arg(std::get<Sprint::Words>(sprint->kind).target);
}

QString whenText(const QDateTime &when, const QDateTime &now, const QTimeZone &zone)
{
    const qint64 s = secondsUntil(when, now);
    if (s <= 59)
        return QStringLiteral("in %1s").arg(s);
    // Minutes round up too: 61 s gives (61 + 59) / 60 = 2, and 3599 s gives "in 60m". From 3600 s
    // on the clock time is shown.
    if (s <= 3599)
        return QStringLiteral("in %1m").arg((s + 59) / 60);
    return QStringLiteral("at %1").arg(QLocale().toString(when.toTimeZone(zone).time(), QLocale::ShortFormat));
}

QString refreshTitle(const std::optional<QDateTime> &deferredUntil, const std::optional<QDateTime> &timerFire,
                     const QDateTime &now, const QTimeZone &zone)
{
    // A deferred refresh wins over the regular timer. Times not later than now are ignored, so no
    // title counts down to the past.
    if (deferredUntil && *deferredUntil > now)
        return QStringLiteral("Refreshing in %1s\u2026").arg(secondsUntil(*deferredUntil, now));
    if (timerFire && *timerFire > now)
        return QStringLiteral("Refresh Now \u00b7 next %1").arg(whenText(*timerFire, now, zone));
    return QStringLiteral("Refresh Now");
}

QString quitTitle(bool blocking)
{
    return blocking ? QStringLiteral("Quit Inkfence\u2026") : QStringLiteral("Quit Inkfence");
}

QString updateTitle(bool blocking, const std::optional<QString> &availableVersion)
{
    if (availableVersion) {
        return blocking ? QStringLiteral("Update %1 available after session").arg(*availableVersion)
                        : QStringLiteral("Update available: %1\u2026").arg(*availableVersion);
    }
    return blocking ? QStringLiteral("Check for updates after session") : QStringLiteral("Check for Updates\u2026");
}

} // namespace MenuText
