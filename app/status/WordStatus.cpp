/*
 * Derives today's figures, the goal stage and the blocking decision from the stored counts, the
 * configuration and the clock, and manages the life of a sprint. The counts carry the day they
 * belong to, and the getters go through that day check, so the other decisions build on figures
 * for today. An unfinished sprint takes precedence over the daily goal. Changes to a sprint are
 * written to the configuration first, then announced, then followed by a request for a check, so
 * listeners already see the new state.
 */
#include "status/WordStatus.h"

#include "config/ConfigStore.h"
#include "enforcement/PanelContent.h"
#include "time/Clock.h"

#include <QLocale>

WordStatus::WordStatus(Services services, QObject *parent)
    : QObject(parent)
    , m_s(std::move(services))
{
}

WordStatus::~WordStatus()
{
    // Both timers are withdrawn so that the scheduler keeps no callbacks for an object that is
    // gone.
    m_s.scheduler.cancel(m_timer);
    m_s.scheduler.cancel(m_dayTimer);
}

void WordStatus::announce()
{
    Q_EMIT changed();
    if (onChange)
        onChange();
}

Count WordStatus::goal() const
{
    return m_s.config.config().goal;
}

Count WordStatus::todayWords() const
{
    // A count from another day reads as 0: 800 words stored yesterday become 0 at midnight,
    // although m_count still holds 800 until something overwrites it.
    return m_countDay == m_s.clock.todayKey() ? m_count : 0;
}

Count WordStatus::todayMinutes() const
{
    return m_countDay == m_s.clock.todayKey() ? m_minutesCount : 0;
}

GoalStage WordStatus::stage() const
{
    return DailyGoal(goal(), m_s.config.config().minutesGoal).stage(todayWords(), todayMinutes());
}

std::optional<Sprint> WordStatus::activeSprint() const
{
    const auto &sprint = m_s.config.config().sprint;
    // A finished sprint counts as none from the moment it is done, even while it is still in the
    // configuration waiting for settleSprint() to remove it.
    if (!sprint || sprint->isDone(todayWords(), todayMinutes(), m_s.clock.now(), m_s.clock.todayKey()))
        return std::nullopt;
    return sprint;
}

bool WordStatus::blocking() const
{
    if (activeSprint())
        return true; // a sprint blocks whatever the day, the goal or the setup say
    if (!m_s.config.isActiveToday())
        return false;
    return !stage().isMet();
}

std::optional<Progress> WordStatus::progress() const
{
    if (const auto sprint = activeSprint()) {
        const Count written = sprint->written(todayWords(), todayMinutes());
        if (const auto *w = std::get_if<Sprint::Words>(&sprint->kind))
            return Progress{written, w->target, QStringLiteral("Sprint"), QStringLiteral("Target"), QStringLiteral("words")};
        if (const auto *m = std::get_if<Sprint::WritingMinutes>(&sprint->kind))
            return Progress{written, m->target, QStringLiteral("Sprint"), QStringLiteral("Target"),
                            QStringLiteral("minutes")};
        return std::nullopt; // a clock sprint has no figures
    }
    const GoalStage s = stage();
    switch (s.kind) {
    case GoalStage::Kind::Words:
        return Progress{s.done, s.target, QStringLiteral("Today"), QStringLiteral("Goal"), QStringLiteral("words")};
    case GoalStage::Kind::Minutes:
        return Progress{s.done, s.target, QStringLiteral("Minutes"), QStringLiteral("Goal"), QStringLiteral("minutes")};
    case GoalStage::Kind::Met:
        break;
    }
    // Once everything is met the stage has no figures to show, so the words goal is used if there
    // is one, else the minutes goal.
    if (goal() > 0)
        return Progress{todayWords(), goal(), QStringLiteral("Today"), QStringLiteral("Goal"), QStringLiteral("words")};
    return Progress{todayMinutes(), m_s.config.config().minutesGoal, QStringLiteral("Minutes"), QStringLiteral("Goal"),
                    QStringLiteral("minutes")};
}

std::optional<OtherGoal> WordStatus::otherGoal() const
{
    const Count minutesGoal = m_s.config.config().minutesGoal;
    // There is another half only when both goals are set, and a running sprint hides it.
    if (activeSprint() || goal() <= 0 || minutesGoal <= 0)
        return std::nullopt;
    // The half returned is the one the stage is not on: with goals of 500 words and 30 minutes,
    // the words stage yields the minutes.
    switch (stage().kind) {
    case GoalStage::Kind::Words:
        return OtherGoal{QStringLiteral("minutes"), todayMinutes(), minutesGoal};
    case GoalStage::Kind::Minutes:
        return OtherGoal{QStringLiteral("words"), todayWords(), goal()};
    case GoalStage::Kind::Met:
        break;
    }
    return std::nullopt;
}

std::optional<QString> WordStatus::otherGoalLine() const
{
    const auto other = otherGoal();
    if (!other)
        return std::nullopt;
    // Minutes still to come are shown with their progress. The words half is returned at the
    // minutes stage alone, so its line says done and gives no count.
    if (other->unit == QLatin1String("minutes"))
        return QStringLiteral("And a total of %1 minutes of writing today \u00b7 %2 so far").arg(other->target).arg(other->done);
    return QStringLiteral("And %1 words today \u00b7 done").arg(QLocale().toString(other->target));
}

bool WordStatus::countMatters() const
{
    if (const auto sprint = activeSprint(); sprint && sprint->needsCount())
        return true;
    return m_s.config.isActiveToday() && !stage().isMet();
}

void WordStatus::useLocalCount()
{
    // The timer goes even when the counts need no change. The early return then spares listeners
    // an announcement when today's zeros are already stored; zeros from an earlier day are stamped
    // with today and announced once.
    cancelTimer();
    const QString today = m_s.clock.todayKey();
    if (m_count == 0 && m_minutesCount == 0 && m_countDay == today)
        return;
    m_count = 0;
    m_minutesCount = 0;
    m_countDay = today;
    announce();
}

// Sprints

void WordStatus::storeSprint(const Sprint &sprint, bool forceCheck)
{
    // The sprint must be stored before the announcement and the check, since both lead to code
    // that reads it back from the configuration.
    m_s.config.update([&sprint](Config &c) { c.sprint = sprint; });
    announce();
    requestCheck(forceCheck);
}

void WordStatus::startSprintWords(Count words)
{
    storeSprint(Sprint::words(words, todayWords(), m_s.clock.todayKey()), false);
}

void WordStatus::startSprintMinutes(Count minutes)
{
    storeSprint(Sprint::minutes(minutes, m_s.clock.now(), m_s.clock.todayKey()), false);
}

void WordStatus::startSprintWritingMinutes(Count minutes)
{
    // Forced, so the baseline is known as early as possible.
    storeSprint(Sprint::writingMinutes(minutes, m_s.clock.todayKey()), true);
}

void WordStatus::stopSprint()
{
    m_s.config.update([](Config &c) { c.sprint.reset(); });
    announce();
    requestCheck(false);
}

void WordStatus::settleSprint()
{
    // Taken as a copy, because the configuration's own sprint is reset below while the panel text
    // still needs its day and kind.
    const auto sprint = m_s.config.config().sprint;
    const QString today = m_s.clock.todayKey();
    if (!sprint || !sprint->isDone(todayWords(), todayMinutes(), m_s.clock.now(), today))
        return;
    // Removing it before the panel and the announcement means a further call finds no sprint and
    // returns, so the completion is shown once.
    m_s.config.update([](Config &c) { c.sprint.reset(); });
    // A sprint ended by midnight goes quietly.
    if (sprint->day == today && m_s.panel) {
        QString subtitle;
        if (const auto *w = std::get_if<Sprint::Words>(&sprint->kind))
            subtitle = QStringLiteral("You wrote %1 words.").arg(w->target);
        else if (const auto *m = std::get_if<Sprint::Minutes>(&sprint->kind))
            subtitle = QStringLiteral("%1 minutes, done.").arg(m->total);
        else
            subtitle = QStringLiteral("%1 minutes of writing, done.").arg(std::get<Sprint::WritingMinutes>(sprint->kind).target);
        m_s.panel->show(PanelContent{QStringLiteral("checkmark"), ThemeColor::Success, QStringLiteral("Sprint complete"),
                                     subtitle, std::nullopt, std::nullopt, false},
                        6);
    }
    // This follows for a sprint ended by midnight too: it gets no panel, but the views still have
    // to drop it.
    announce();
    requestCheck(false);
}
