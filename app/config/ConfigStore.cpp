/*
 * Keeps one configuration record in memory and mirrors it to a JSON file. Each setter hands a
 * small edit to update(), which applies it to a copy, swaps the copy in between willChange and
 * changed, and then writes the file. A lowered goal can be held back until the next day: it waits
 * in the record with its date until applyPendingGoal() finds that the day has come.
 */
#include "ConfigStore.h"

#include "time/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

ConfigStore::ConfigStore(const Clock &clock, const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_filePath(filePath.isEmpty() ? defaultFilePath() : filePath)
{
    QDir().mkpath(QFileInfo(m_filePath).absolutePath()); // a failure shows up as failed saves

    QFile file(m_filePath);
    // A missing or unparsable file leaves a default record, so the store starts either way.
    if (file.open(QIODevice::ReadOnly))
        m_config = Config::fromJson(file.readAll()).value_or(Config{});

    applyPendingGoal();
    save(); // the file always exists, in the current format, from here on
}

QString ConfigStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Inkfence/config.json");
}

bool ConfigStore::isActiveToday() const
{
    return m_config.setupComplete && m_config.blocking.isActive(m_clock.todayKey());
}

void ConfigStore::startToday()
{
    update([today = m_clock.todayKey()](Config &c) { c.blocking.start(today); });
}

void ConfigStore::stopToday()
{
    update([today = m_clock.todayKey()](Config &c) { c.blocking.stop(today); });
}

void ConfigStore::setAlwaysOn(bool on)
{
    update([on, today = m_clock.todayKey()](Config &c) { c.blocking.setAlwaysOn(on, today); });
}

bool ConfigStore::setGoal(Count value, bool immediately)
{
    return setGoalOf(Which::Words, value, immediately);
}

bool ConfigStore::setMinutesGoal(Count value, bool immediately)
{
    return setGoalOf(Which::Minutes, value, immediately);
}

// Anything below 1 means off and is stored as 0. With a goal of 500, asking for 800 applies now,
// while 300 without `immediately` leaves 500 in force and waits under tomorrow's date.
bool ConfigStore::setGoalOf(Which which, Count value, bool immediately)
{
    const Count other = which == Which::Words ? m_config.minutesGoal : m_config.goal;
    if (value < 1) {
        if (other < 1)
            return false; // at least one goal must stay on
        value = 0;
    }
    const QString tomorrow = day(1);
    update([&](Config &c) {
        Count &goal = which == Which::Words ? c.goal : c.minutesGoal;
        auto &pending = which == Which::Words ? c.pendingGoal : c.pendingMinutesGoal;
        auto &pendingDate = which == Which::Words ? c.pendingGoalDate : c.pendingMinutesGoalDate;
        if (immediately || value >= goal) {
            // A raise takes effect at once and cancels a waiting lower value.
            goal = value;
            pending.reset();
            pendingDate.reset();
        } else {
            pending = value;
            pendingDate = tomorrow;
        }
    });
    return true;
}

void ConfigStore::applyPendingGoal()
{
    // The zero-padded year-month-day text sorts in date order, so comparing strings is enough, and
    // >= still catches a due day on which this never ran.
    const QString today = day(0);
    if (m_config.pendingGoal && m_config.pendingGoalDate && today >= *m_config.pendingGoalDate) {
        update([](Config &c) {
            c.goal = *c.pendingGoal;
            c.pendingGoal.reset();
            c.pendingGoalDate.reset();
        });
    }
    if (m_config.pendingMinutesGoal && m_config.pendingMinutesGoalDate
        && today >= *m_config.pendingMinutesGoalDate) {
        update([](Config &c) {
            c.minutesGoal = *c.pendingMinutesGoal;
            c.pendingMinutesGoal.reset();
            c.pendingMinutesGoalDate.reset();
        });
    }
}

void ConfigStore::update(const std::function<void(Config &)> &change)
{
    // The edit works on a copy, so listeners to willChange still read the old record through
    // config().
    Config next = m_config;
    change(next);
    assign(next);
    save();
}

QString ConfigStore::day(int offset) const
{
    const QDate today = m_clock.today();
    const QDate target = today.addDays(offset);
    // An offset beyond QDate's range gives an invalid date, which would format as empty text, so
    // today is used instead.
    return (target.isValid() ? target : today).toString(QStringLiteral("yyyy-MM-dd"));
}

void ConfigStore::assign(const Config &next)
{
    Q_EMIT willChange();
    m_config = next;
    Q_EMIT changed();
}

void ConfigStore::save() const
{
    // Failures are ignored: the record in memory stays in force and the next
    // change tries again.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly))
        return;
    // QSaveFile writes to a temporary file and replaces the real one only in commit(), so a failed
    // write leaves the previous file intact.
    file.write(m_config.toFileBytes());
    file.commit();
}
