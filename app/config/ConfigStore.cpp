#include "ConfigStore.h"

#include "TodayBlock.h"
#include "config/StateFiles.h"
#include "time/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

namespace {

// The configuration as the file holds it; a damaged or missing file counts
// as the default record.
Config readConfig(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Config{};
    return Config::fromJson(file.read(1 << 20)).value_or(Config{});
}

std::optional<TodayBlock> readToday(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return TodayBlock::fromFileBytes(file.read(1 << 20));
}

} // namespace

ConfigStore::ConfigStore(const Clock &clock, const QString &filePath, KeptState *kept, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_filePath(filePath.isEmpty() ? defaultFilePath() : filePath)
    , m_todayPath(filePath.isEmpty() ? defaultTodayPath()
                                     : QFileInfo(filePath).absolutePath() + QStringLiteral("/today.json"))
    , m_kept(kept)
{
    QDir().mkpath(QFileInfo(m_filePath).absolutePath()); // a failure shows up as failed saves
    QDir().mkpath(QFileInfo(m_todayPath).absolutePath());

    m_config = readConfig(m_filePath);
    if (const auto today = readToday(m_todayPath)) {
        const TodayBlock::Held held = today->hold(m_config, m_clock.todayKey());
        m_config = held.config;
        m_heldAtStart = held.loosened;
    }

    applyPendingGoal();
    save(); // the file always exists, in the current format, from here on
    watch();
}

ConfigStore::~ConfigStore() = default;

QString ConfigStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Inkfence/config.json");
}

QString ConfigStore::defaultTodayPath()
{
    // $XDG_STATE_HOME, which this Qt has no location for.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/Inkfence/today.json");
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

void ConfigStore::setWarningSeconds(Count seconds, bool immediately)
{
    const QString tomorrow = day(1);
    update([&](Config &c) {
        if (immediately || seconds <= c.warningSeconds) {
            c.warningSeconds = seconds;
            c.pendingWarningSeconds.reset();
            c.pendingWarningSecondsDate.reset();
        } else {
            c.pendingWarningSeconds = seconds;
            c.pendingWarningSecondsDate = tomorrow;
        }
    });
}

void ConfigStore::applyPendingGoal()
{
    const QString today = day(0);
    if (m_config.pendingWarningSeconds && m_config.pendingWarningSecondsDate
        && today >= *m_config.pendingWarningSecondsDate) {
        update([](Config &c) {
            c.warningSeconds = *c.pendingWarningSeconds;
            c.pendingWarningSeconds.reset();
            c.pendingWarningSecondsDate.reset();
        });
    }
    // Today's rules are kept for today from the first look of the day on.
    if (m_todayDay != m_clock.todayKey())
        saveToday();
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

void ConfigStore::save()
{
    // Failures are ignored: the record in memory stays in force and the next
    // change tries again.
    saveToday();
    const QByteArray bytes = m_config.toFileBytes();
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(bytes);
    if (!file.commit())
        return;
    m_written = bytes;
    if (m_watcher && !m_watcher->files().contains(m_filePath))
        m_watcher->addPath(m_filePath);
}

void ConfigStore::saveToday()
{
    const QString today = m_clock.todayKey();
    if (StateFiles::write(m_todayPath, TodayBlock{today, m_config}.toFileBytes(), m_kept))
        m_todayDay = today;
}

void ConfigStore::watch()
{
    // The folder tells of a file put in the file's place (as every save of
    // ours does), the file of a change made in place. An editor may write in
    // steps, so the file is read once it is quiet.
    m_watcher = new QFileSystemWatcher(this);
    m_watcher->addPath(QFileInfo(m_filePath).absolutePath());
    m_watcher->addPath(m_filePath);
    m_settle = new QTimer(this);
    m_settle->setSingleShot(true);
    m_settle->setInterval(settleMsecs);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_settle, qOverload<>(&QTimer::start));
    connect(m_watcher, &QFileSystemWatcher::fileChanged, m_settle, qOverload<>(&QTimer::start));
    connect(m_settle, &QTimer::timeout, this, &ConfigStore::fileChanged);
}

void ConfigStore::fileChanged()
{
    // A file replaced or removed is no longer watched; the one there now is.
    if (!m_watcher->files().contains(m_filePath))
        m_watcher->addPath(m_filePath);
    QFile file(m_filePath);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.read(1 << 20) : QByteArray();
    if (bytes == m_written && !bytes.isEmpty())
        return; // our own save, or nothing new
    const std::optional<Config> edited = Config::fromJson(bytes);
    if (!edited) {
        // Deleted or damaged while running: what is in force is written back,
        // and nothing of it is lost.
        save();
        Q_EMIT editedOutside(true);
        return;
    }
    // What Inkfence holds now is today's rules, whatever day the kept copy has.
    const TodayBlock::Held held = TodayBlock{m_clock.todayKey(), m_config}.hold(*edited, m_clock.todayKey());
    if (held.config != m_config)
        assign(held.config);
    save();
    Q_EMIT editedOutside(held.loosened);
}
