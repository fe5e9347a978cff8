// The check cycle: when the writing service is asked, what each reply does,
// and giving the sign-in up. Also the day watch and the sign-in round trip.

#include "status/WordStatus.h"

#include "HttpClient.h"
#include "config/ConfigStore.h"
#include "config/StateFiles.h"
#include "enforcement/PanelContent.h"
#include "platform/TokenStore.h"
#include "platform/UrlOpener.h"
#include "platform/SystemEvents.h"
#include "status/DayCounts.h"
#include "time/Clock.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <utility>

namespace {
const QString signedOutMessage = QStringLiteral("Signed out of Quillstreak. Sign in again.");
const QString badDayMessage = QStringLiteral("Quillstreak didn't accept this computer's date. Check the clock.");
} // namespace

QString WordStatus::countsPath() const
{
    // Beside today's kept rules, in Inkfence's state folder.
    return QFileInfo(m_s.config.todayPath()).absolutePath() + QStringLiteral("/counts.json");
}

QString WordStatus::signInPath() const
{
    return QFileInfo(m_s.config.todayPath()).absolutePath() + QStringLiteral("/signin.json");
}

std::optional<QDateTime> WordStatus::signInRequestedAt() const
{
    if (m_signInRequested || m_pressFileStale)
        return m_signInRequested;
    // Pressed before a restart, if at all.
    QFile file(signInPath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonValue at = QJsonDocument::fromJson(file.read(4096)).object().value(QStringLiteral("requested"));
    const QDateTime when = QDateTime::fromString(at.toString(), Qt::ISODateWithMs);
    return when.isValid() ? std::optional(when) : std::nullopt;
}

void WordStatus::restoreCounts()
{
    const std::optional<DayCounts> stored = DayCounts::read(countsPath());
    if (!stored || stored->day != m_s.clock.todayKey())
        return;
    m_count = stored->words;
    m_minutesCount = stored->minutes;
    m_countDay = stored->day;
}

void WordStatus::start(SystemEvents *events)
{
    m_token = m_s.tokens.read(m_s.server);
    if (m_token)
        restoreCounts();
    if (events) {
        connect(events, &SystemEvents::woke, this, [this] {
            watchDay();
            requestCheck(true);
        });
        connect(events, &SystemEvents::clockChanged, this, &WordStatus::watchDay);
    }
    armDayWatch();
    requestCheck(true);
}

bool WordStatus::somethingDependsOnCount() const
{
    const auto sprint = activeSprint();
    return (sprint && sprint->needsCount()) || m_s.config.isActiveToday();
}

void WordStatus::requestCheck(bool force)
{
    m_s.config.applyPendingGoal();
    if (!m_token) {
        useLocalCount();
        return;
    }
    if (!force && !somethingDependsOnCount()) {
        // A forced request that was put off is still owed its check.
        if (!m_forcePending)
            cancelTimer();
        return;
    }
    const QDateTime now = m_s.clock.now();
    const QDateTime earliest = m_schedule.earliest(now);
    if (earliest <= now) {
        // A task of its own: the requester never waits for the check.
        QMetaObject::invokeMethod(this, &WordStatus::check, Qt::QueuedConnection);
        return;
    }
    m_deferredUntil = earliest;
    if (force)
        m_forcePending = true;
    timerNoLaterThan(earliest);
}

void WordStatus::check()
{
    if (m_inFlight || !m_token)
        return;
    m_inFlight = true;
    m_deferredUntil.reset();
    m_forcePending = false;
    const QDateTime now = m_s.clock.now();
    m_schedule.recordAttempt(now);
    const Config &c = m_s.config.config();
    const bool includeMinutes = c.minutesGoal > 0 || (c.sprint && c.sprint->needsMinutes());
    const QString day = DayKey::of(now, m_s.clock.timeZone());

    QPointer<WordStatus> self(this);
    const QString sentWith = *m_token;
    FocusAPI::fetchWordsToday(m_s.server, sentWith, day, includeMinutes, m_s.http,
                              [self, sentWith](const FetchOutcome &outcome) {
                                  if (!self)
                                      return;
                                  self->m_inFlight = false;
                                  if (self->m_token != sentWith) {
                                      // Signed out or in again meanwhile: the answer is about a
                                      // token we no longer hold, and must neither count nor sign
                                      // the new token out.
                                      self->m_deferredUntil.reset();
                                      self->requestCheck(std::exchange(self->m_forcePending, false));
                                      return;
                                  }
                                  self->apply(outcome, self->m_s.clock.now());
                                  self->settleSprint();
                                  self->announce();
                                  self->armNextCheck();
                              });
}

void WordStatus::apply(const FetchOutcome &outcome, const QDateTime &arrived)
{
    if (const auto *words = std::get_if<Fetch::Words>(&outcome)) {
        const WordsToday &today = words->today;
        if (today.day != m_countDay)
            m_minutesCount = 0;
        m_count = today.words;
        if (today.minutes) {
            m_minutesCount = *today.minutes;
            const auto &sprint = m_s.config.config().sprint;
            if (sprint && sprint->needsMinutes()
                && !std::get<Sprint::WritingMinutes>(sprint->kind).baseline.has_value()) {
                const Sprint based = sprint->settingBaseline(*today.minutes);
                m_s.config.update([&based](Config &c) { c.sprint = based; });
            }
        }
        m_countDay = today.day;
        m_lastError.reset();
        DayCounts{m_countDay, m_count, m_minutesCount}.write(countsPath(), m_s.config.keptState());
    } else if (const auto *tooSoon = std::get_if<Fetch::TooSoon>(&outcome)) {
        m_schedule.recordTooSoon(tooSoon->retryAfter, arrived);
    } else if (const auto *failed = std::get_if<Fetch::Failed>(&outcome)) {
        m_lastError = failed->message;
    } else if (std::holds_alternative<Fetch::SignedOut>(outcome)) {
        forgetToken();
        m_lastError = signedOutMessage;
    } else {
        m_lastError = badDayMessage;
    }
}

void WordStatus::armNextCheck()
{
    if (!m_token) {
        m_deferredUntil.reset();
        return;
    }
    if (!somethingDependsOnCount()) {
        m_deferredUntil.reset();
        return;
    }
    const QDateTime next = m_schedule.nextBackgroundCheck(!countMatters(), m_s.clock.now(), m_s.clock.timeZone());
    // A request put off while the check was out comes first.
    if (m_deferredUntil && *m_deferredUntil < next) {
        replaceTimer(*m_deferredUntil);
        return;
    }
    m_deferredUntil.reset();
    replaceTimer(next);
}

void WordStatus::timerNoLaterThan(const QDateTime &when)
{
    if (m_timer != Scheduler::noTimer && m_timerFire && *m_timerFire <= when)
        return; // a request never postpones an earlier timer
    replaceTimer(when);
}

void WordStatus::replaceTimer(const QDateTime &when)
{
    cancelTimer();
    QPointer<WordStatus> self(this);
    m_timer = m_s.scheduler.at(when, [self] {
        if (!self)
            return;
        self->m_timer = Scheduler::noTimer;
        self->m_timerFire.reset();
        self->requestCheck(std::exchange(self->m_forcePending, false));
    });
    m_timerFire = when;
}

void WordStatus::cancelTimer()
{
    m_s.scheduler.cancel(m_timer);
    m_timer = Scheduler::noTimer;
    m_timerFire.reset();
}

void WordStatus::forgetToken()
{
    m_s.tokens.remove(m_s.server);
    m_token.reset();
    // Another account's counts must not come back with the next sign-in.
    DayCounts::forget(countsPath(), m_s.config.keptState());
    m_count = 0;
    m_minutesCount = 0;
    m_countDay.clear();
    m_forcePending = false;
    cancelTimer();
}

void WordStatus::signOut()
{
    if (!m_token)
        return;
    // The revoke carries the token as it was, before it is forgotten below.
    FocusAPI::revoke(m_s.server, *m_token, m_s.http);
    forgetToken();
    announce();
}

// Sign-in

void WordStatus::beginSignIn(std::function<void()> notOpened)
{
    // Read now: the user may have renamed the computer since Inkfence started.
    const QString name = m_s.deviceName ? m_s.deviceName() : QString();
    const QString device = name.trimmed().isEmpty() ? QStringLiteral("Mac") : name;
    if (!m_s.urls)
        return;
    const QUrl page = FocusAPI::signInURL(m_s.server, device);
    const int attempt = ++m_signInAttempt;
    // From now, for a while, the callback of this sign-in is taken. A failed
    // write only means a restart before the callback forgets it.
    m_signInRequested = m_s.clock.now();
    const QByteArray press = QJsonDocument(QJsonObject{{QStringLiteral("requested"),
                                                        m_signInRequested->toUTC().toString(Qt::ISODateWithMs)}})
                                 .toJson(QJsonDocument::Compact);
    m_pressFileStale = !StateFiles::write(signInPath(), press, m_s.config.keptState());
    if (m_signInNotOpened) {
        m_signInNotOpened.reset();
        announce();
    }
    // The browser may give up only after a moment; by then a later Sign In
    // speaks for itself.
    QPointer<WordStatus> self(this);
    const bool started = m_s.urls->open(page, [self, attempt, page, notOpened](bool opened) {
        if (!opened && self && self->m_signInAttempt == attempt)
            self->signInPageNotOpened(page, notOpened);
    });
    if (!started)
        signInPageNotOpened(page, notOpened);
}

void WordStatus::signInPageNotOpened(const QUrl &page, const std::function<void()> &notOpened)
{
    m_signInNotOpened = page;
    announce();
    if (notOpened)
        notOpened();
}

bool WordStatus::acceptCallback(const QUrl &url)
{
    const auto token = FocusAPI::tokenFromCallback(url, m_s.server);
    if (!token)
        return false;
    const std::optional<QDateTime> requested = signInRequestedAt();
    const qint64 since = requested ? requested->msecsTo(m_s.clock.now()) : -1;
    if (!requested || since < 0 || since > signInWindowMsecs) {
        if (m_s.panel)
            m_s.panel->show(PanelContent{QStringLiteral("exclamationmark.triangle.fill"), ThemeColor::Error,
                                         QStringLiteral("Sign-in link not used"),
                                         QStringLiteral("Inkfence takes a sign-in link only in the 15 minutes after "
                                                        "you press Sign In. Press Sign In, then connect again."),
                                         std::nullopt, std::nullopt, false},
                            8);
        return false;
    }
    // One link for each Sign In.
    m_signInRequested.reset();
    StateFiles::remove(signInPath(), m_s.config.keptState());
    m_pressFileStale = QFileInfo::exists(signInPath());
    // Even if the keyring refuses, the sign-in holds until quit.
    m_s.tokens.save(*token, m_s.server);
    m_token = token;
    m_lastError.reset();
    m_signInNotOpened.reset();
    m_schedule = CheckSchedule{}; // an earlier refusal must not hold back the first check
    announce();
    requestCheck(false);
    if (m_s.panel)
        m_s.panel->show(PanelContent{QStringLiteral("checkmark"), ThemeColor::Success,
                                     QStringLiteral("Connected to Quillstreak"),
                                     QStringLiteral("Inkfence can now see today's word count."), std::nullopt,
                                     std::nullopt, false},
                        5);
    return true;
}

// The day watch: a timer to the next local midnight, re-armed after every
// firing and after wake or a clock change, which may have skipped midnight.

void WordStatus::armDayWatch()
{
    m_s.scheduler.cancel(m_dayTimer);
    const QDateTime now = m_s.clock.now();
    m_watchedDay = DayKey::of(now, m_s.clock.timeZone());
    QPointer<WordStatus> self(this);
    m_dayTimer = m_s.scheduler.at(DayKey::nextMidnight(now, m_s.clock.timeZone()), [self] {
        if (self) {
            self->m_dayTimer = Scheduler::noTimer;
            self->watchDay();
        }
    });
}

void WordStatus::watchDay()
{
    const bool newDay = m_s.clock.todayKey() != m_watchedDay;
    armDayWatch();
    if (newDay) {
        announce(); // everything that shows "today" redraws
        requestCheck(false);
    }
}
