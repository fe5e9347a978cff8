/*
 * Works out whether a browser's tabs can be read, and times the wait after which an unanswered
 * request counts as a refusal. Two records of asking times run side by side: one per browser id,
 * in memory, behind state(), and one per browser and profile, behind ask() and hasRefused(), which
 * today() loads and save() writes. Neither feeds the other, so a browser asked through one is
 * still unasked in the other. Both are measured against the same m_allowance.
 */
#include "enforcement/BrowserAccess.h"

#include "config/StateFiles.h"
#include "platform/BrowserExtensions.h"
#include "time/Clock.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 maxFileBytes = 1 << 20;

QString dayOf(const Clock &clock)
{
    return clock.today().toString(u"yyyy-MM-dd"_s);
}

} // namespace

// The allowance is held to 0..answerMsecs: 90000 becomes 60000, and a negative value becomes 0, so
// that whoever is asked counts as refused at once.
BrowserAccess::BrowserAccess(Services services)
    : m_s(std::move(services))
    , m_allowance(std::clamp<qint64>(m_s.allowanceMsecs, 0, answerMsecs))
{
}

BrowserAccess::State BrowserAccess::state(const QString &browserId, bool ask)
{
    if (!m_s.workspace.desktopApp(browserId))
        return State::NotInstalled;
    // The link decides before any asking time does, so a browser that gains the extension after a
    // refusal is Allowed at the next call.
    switch (m_s.extensions.link(browserId)) {
    case BrowserExtensions::Link::Reading:
        return State::Allowed;
    case BrowserExtensions::Link::CannotRead:
        return State::Denied;
    case BrowserExtensions::Link::None:
        break;
    }
    const QList<RunningApp> running = m_s.workspace.runningApps();
    if (std::none_of(running.begin(), running.end(), [&](const RunningApp &app) { return app.id == browserId; }))
        return State::NotRunning;
    if (ask && !wasAsked(browserId)) {
        m_askedAt.insert(browserId, m_s.clock.now());
        showHelp(browserId);
    }
    // With an allowance of 60000, a browser asked at 12:00:00 is NotAsked until 12:00:59.999 and
    // Denied from 12:01:00. Quitting it does not reset the time.
    const auto asked = m_askedAt.constFind(browserId);
    if (asked != m_askedAt.cend() && asked->msecsTo(m_s.clock.now()) >= m_allowance)
        return State::Denied;
    return State::NotAsked;
}

bool BrowserAccess::wasAsked(const QString &browserId) const
{
    return m_askedAt.contains(browserId);
}

void BrowserAccess::showHelp(const QString &browserId)
{
    // A browser that will not start shows up as not running at the next look.
    m_s.workspace.open(browserId, {m_s.extensions.helpPage(browserId).toString()});
}

// Holds no pid, so a browser restarted with the same profile keeps its asking time.
QString BrowserAccess::keyOf(const RunningApp &instance) const
{
    return instance.id + u'\n' + m_s.extensions.profileOf(instance);
}

bool BrowserAccess::wasAsked(const RunningApp &instance)
{
    return today().contains(keyOf(instance));
}

// Asking again overwrites the time and restarts the allowance, so callers check wasAsked() first.
void BrowserAccess::ask(const RunningApp &instance)
{
    today().insert(keyOf(instance), m_s.clock.now());
    save();
    const QString page = m_s.extensions.helpPage(instance.id).toString();
    // In the instance itself, where the user looks; else as the desktop
    // starts that browser.
    if (!m_s.extensions.openIn(instance, {page}))
        m_s.workspace.open(instance.id, {page});
}

bool BrowserAccess::hasRefused(const RunningApp &instance)
{
    const auto asked = today().constFind(keyOf(instance));
    return asked != today().cend() && asked->msecsTo(m_s.clock.now()) >= m_allowance;
}

QHash<QString, QDateTime> &BrowserAccess::today()
{
    const QString day = dayOf(m_s.clock);
    if (day == m_day)
        return m_instancesAsked;
    // Set before the file is read, so even a missing file is tried only once a day. An instance
    // asked at 23:59:50 is unasked again after midnight.
    m_day = day;
    m_instancesAsked.clear();
    // A record of another day, or one that can't be read, asks nothing.
    QFile file(m_s.askedFile);
    if (m_s.askedFile.isEmpty() || !file.open(QIODevice::ReadOnly))
        return m_instancesAsked;
    const QJsonObject record = QJsonDocument::fromJson(file.read(maxFileBytes)).object();
    if (record.value(u"day"_s).toString() != day)
        return m_instancesAsked;
    const QJsonObject asked = record.value(u"asked"_s).toObject();
    for (auto it = asked.constBegin(); it != asked.constEnd(); ++it) {
        const QDateTime at = QDateTime::fromString(it.value().toString(), Qt::ISODateWithMs);
        if (at.isValid())
            m_instancesAsked.insert(it.key(), at);
    }
    return m_instancesAsked;
}

void BrowserAccess::save() const
{
    if (m_s.askedFile.isEmpty())
        return;
    QJsonObject asked;
    // Written in UTC, so a change of time zone between runs does not shift the moment of asking.
    for (auto it = m_instancesAsked.cbegin(); it != m_instancesAsked.cend(); ++it)
        asked.insert(it.key(), it.value().toUTC().toString(Qt::ISODateWithMs));
    // Failures are ignored: what was asked stays in force for this run.
    StateFiles::write(m_s.askedFile,
                      QJsonDocument(QJsonObject{{u"day"_s, m_day}, {u"asked"_s, asked}}).toJson(QJsonDocument::Compact),
                      m_s.kept);
}
