/*
 * Runs an update session from the check to the user's answer, as a chain of callbacks around one
 * state and one session record. beginCheck() fetches the feed, feedArrived() its signature,
 * feedSignatureArrived() verifies the pair, feedRead() picks a release, and offer() asks the
 * delegate and then the user, whose answer reaches chosen(). A session that stops on the way goes
 * through finish(), directly or by way of fail(), which returns the state to Idle and sets the
 * next timer. No check can begin until start() has succeeded.
 */
#include "updates/FeedUpdater.h"

#include "platform/Installation.h"
#include "time/Clock.h"
#include "updates/ArchiveCheck.h"
#include "updates/FolderStaging.h"
#include "updates/UpdateText.h"
#include "updates/UpdateUserDriver.h"

#include <QNetworkAccessManager>
#include <QSettings>

namespace {

// Renaming a key orphans the value already stored under the old name.
const QString automaticKey = QStringLiteral("Updates/automaticChecks");
const QString lastCheckKey = QStringLiteral("Updates/lastCheck");
const QString skippedKey = QStringLiteral("Updates/skippedVersion");

} // namespace

FeedUpdater::FeedUpdater(Services services, UpdaterDelegate &delegate, QObject *parent)
    : Updater(parent)
    , m_s(std::move(services))
    , m_delegate(delegate)
    , m_network(new QNetworkAccessManager(this))
{
    m_network->setCache(nullptr);
    QPointer<FeedUpdater> self(this);
    m_s.ui.setCancel([self] {
        if (self)
            self->cancel();
    });
}

// The scheduler and the window are only referenced here, so both must outlive this object.
FeedUpdater::~FeedUpdater()
{
    m_s.scheduler.cancel(m_timer);
    m_s.ui.setCancel({});
}

std::optional<QString> FeedUpdater::start()
{
    if (m_started)
        return std::nullopt;
    // On failure m_started stays false, which keeps canCheck() false and schedule() idle; start()
    // may be called again.
    if (!ArchiveCheck::available())
        return QStringLiteral("The library that checks update signatures could not be started.");
    m_started = true;
    Q_EMIT canCheckChanged(canCheck());
    schedule();
    return std::nullopt;
}

bool FeedUpdater::automaticChecks() const
{
    return m_s.settings.value(automaticKey, false).toBool();
}

void FeedUpdater::setAutomaticChecks(bool on)
{
    if (on == automaticChecks())
        return;
    m_s.settings.setValue(automaticKey, on);
    m_s.settings.sync();
    Q_EMIT automaticChecksChanged(on);
    schedule();
}

QDateTime FeedUpdater::lastCheck() const
{
    // With nothing stored yet this is an invalid date, which schedule() treats as overdue.
    return QDateTime::fromString(m_s.settings.value(lastCheckKey).toString(), Qt::ISODateWithMs);
}

void FeedUpdater::schedule()
{
    // The old timer goes first, so repeated calls never leave two checks pending.
    m_s.scheduler.cancel(m_timer);
    m_timer = Scheduler::noTimer;
    m_nextCheck.reset();
    if (!m_started || !automaticChecks())
        return;
    const QDateTime now = m_s.clock.now();
    // A pending retry takes precedence over the daily rhythm. With the last check at 10:00
    // yesterday, a start at 09:00 gives 10:00 today; a start at 12:00 is overdue and gives 12:01.
    QDateTime due = m_retryAt ? *m_retryAt : lastCheck().addMSecs(checkIntervalMsecs);
    if (!due.isValid() || due < now.addMSecs(settleMsecs))
        due = now.addMSecs(settleMsecs);
    m_nextCheck = due;
    QPointer<FeedUpdater> self(this);
    m_timer = m_s.scheduler.at(due, [self] {
        if (self)
            self->scheduledCheckDue();
    });
}

void FeedUpdater::scheduledCheckDue()
{
    m_timer = Scheduler::noTimer;
    m_nextCheck.reset();
    // A session that runs now ends by scheduling the next check.
    if (m_state == State::Idle)
        beginCheck(UpdateCheck::Scheduled);
}

void FeedUpdater::checkForUpdates()
{
    if (canCheck())
        beginCheck(UpdateCheck::OnCommand);
}

void FeedUpdater::setState(State state)
{
    // The signal goes out only when the answer flips: Idle to Checking emits it, Checking to
    // Offering does not.
    const bool could = canCheck();
    m_state = state;
    if (could != canCheck())
        Q_EMIT canCheckChanged(canCheck());
}

void FeedUpdater::beginCheck(UpdateCheck check)
{
    m_session = Session{check, std::nullopt};
    setState(State::Checking);
    if (check == UpdateCheck::OnCommand)
        m_s.ui.showChecking();
    m_download = std::make_unique<UpdateDownload>(*m_network, m_s.setup.feed,
                                                  UpdateDownload::Options{m_s.tls, 30000, feedLimit});
    connect(m_download.get(), &UpdateDownload::finished, this, &FeedUpdater::feedArrived);
}

void FeedUpdater::feedArrived(const DownloadResult &result)
{
    // This runs inside the download's own signal, so the sender must not be destroyed yet.
    // Releasing it also empties m_download for the signature's transfer.
    m_download.release()->deleteLater();
    std::optional<QString> failure;
    if (const auto *u = std::get_if<Download::Unreachable>(&result))
        failure = UpdateText::feedUnreachable(u->reason);
    else if (const auto *s = std::get_if<Download::Status>(&result))
        failure = UpdateText::feedStatus(s->code);
    else if (std::holds_alternative<Download::Redirected>(result))
        failure = UpdateText::feedRedirected();
    else if (std::holds_alternative<Download::TooLarge>(result))
        failure = UpdateText::feedTooLarge();
    else if (std::holds_alternative<Download::CutShort>(result))
        failure = UpdateText::feedUnreachable(QStringLiteral("the connection ended early"));
    if (failure) {
        // Set before fail(), because fail() ends in schedule(), which reads it. A failed check on
        // command leaves the retry time alone.
        if (m_session.check == UpdateCheck::Scheduled)
            m_retryAt = m_s.clock.now().addMSecs(retryMsecs);
        return fail(*failure);
    }
    // Nothing of the feed is read before its own signature holds: the
    // archives' signatures cover their bytes, not the versions they are
    // offered as.
    const QByteArray feed = std::get<Download::Body>(result).bytes;
    // Only the path changes and a query stays behind it: "/feed.json?a=1" becomes
    // "/feed.json.sig?a=1".
    QUrl signatureUrl = m_s.setup.feed;
    signatureUrl.setPath(signatureUrl.path() + QStringLiteral(".sig"));
    m_download = std::make_unique<UpdateDownload>(*m_network, signatureUrl,
                                                  UpdateDownload::Options{m_s.tls, 30000, feedSignatureLimit});
    // The lambda keeps its own copy of the feed, so the bytes verified are the same ones parsed
    // later.
    connect(m_download.get(), &UpdateDownload::finished, this,
            [this, feed](const DownloadResult &signature) { feedSignatureArrived(feed, signature); });
}

void FeedUpdater::feedSignatureArrived(const QByteArray &feed, const DownloadResult &result)
{
    m_download.release()->deleteLater();
    const auto *body = std::get_if<Download::Body>(&result);
    const QByteArray signature = body ? QByteArray::fromBase64(body->bytes.trimmed()) : QByteArray();
    // A signature that could not be fetched ends the check just like one that does not hold: the
    // feed stays unread.
    if (!body || !ArchiveCheck::signatureHolds(feed, signature, m_s.setup.publicKey)) {
        if (m_session.check == UpdateCheck::Scheduled)
            m_retryAt = m_s.clock.now().addMSecs(retryMsecs);
        return fail(UpdateText::feedNotSigned());
    }
    feedRead(feed);
}

void FeedUpdater::feedRead(const QByteArray &feed)
{
    std::optional<QString> failure;
    std::optional<QList<Release>> releases;
    const ReleaseFeed::Parsed parsed = ReleaseFeed::parse(feed);
    if (const auto *problem = std::get_if<ReleaseFeed::Problem>(&parsed))
        failure = UpdateText::feedUnreadable(problem->what);
    else
        releases = std::get<QList<Release>>(parsed);
    if (failure || !releases) {
        // A scheduled check that failed tries again sooner than a day.
        if (m_session.check == UpdateCheck::Scheduled)
            m_retryAt = m_s.clock.now().addMSecs(retryMsecs);
        return fail(failure.value_or(QString()));
    }

    // Any feed that was read counts as a check, on command or scheduled, whether or not it holds
    // an update. Both values must be settled before finish() schedules from them.
    m_retryAt.reset();
    m_s.settings.setValue(lastCheckKey, m_s.clock.now().toUTC().toString(Qt::ISODateWithMs));
    m_s.settings.sync();
    // A skipped version is only held back from scheduled checks; asking
    // shows it again.
    const QString skipped =
        m_session.check == UpdateCheck::Scheduled ? m_s.settings.value(skippedKey).toString() : QString();
    // Without an installation the system version and architecture are empty strings, and the
    // search still runs.
    const Installation *place = m_s.installation;
    const ReleaseFeed::Target target{m_s.build.build, place ? place->systemVersion() : QString(),
                                     place ? place->architecture() : QString(), archiveKind(), skipped};
    const std::optional<ReleaseFeed::Offer> found = ReleaseFeed::best(*releases, target);
    if (!found) {
        m_delegate.foundNoUpdate();
        if (m_session.check == UpdateCheck::OnCommand)
            m_s.ui.showMessage(UpdateText::upToDateTitle(), UpdateText::upToDateText(m_s.build.shortVersion), false);
        return finish();
    }
    offer(*found);
}

void FeedUpdater::offer(const ReleaseFeed::Offer &found)
{
    // Stored before anyone is asked, since chosen() and the install steps take the release from
    // the session.
    m_session.offer = found;
    if (const std::optional<UpdateError> refusal = m_delegate.mayProceed(found.release, m_session.check)) {
        m_delegate.aborted(*refusal);
        if (m_session.check == UpdateCheck::OnCommand)
            m_s.ui.showMessage(UpdateText::failedTitle(), refusal->description, true);
        return finish();
    }
    m_delegate.foundValidUpdate(found.release);
    // The delegate may hold back the window for a scheduled find. The check time is already
    // stored, so the next scheduled one comes a day after it.
    if (m_session.check == UpdateCheck::Scheduled && m_delegate.supportsGentleReminders()
        && !m_delegate.shouldShowScheduledUpdate(found.release))
        return finish();

    // The state changes before the window opens, because chosen() ignores an answer given in any
    // other state.
    setState(State::Offering);
    QPointer<FeedUpdater> self(this);
    m_s.ui.showUpdateFound(found.release, m_s.build.shortVersion, [self](UpdateChoice choice) {
        if (self)
            self->chosen(choice);
    });
}

void FeedUpdater::chosen(UpdateChoice choice)
{
    // A second or late answer finds the state moved on and does nothing.
    if (m_state != State::Offering || !m_session.offer)
        return;
    const Release release = m_session.offer->release;
    m_delegate.userChose(choice, release);
    switch (choice) {
    case UpdateChoice::Skip:
        // One version is remembered at a time: skipping 12 after 11 overwrites 11.
        m_s.settings.setValue(skippedKey, release.version);
        m_s.settings.sync();
        m_s.ui.dismiss();
        return finish();
    case UpdateChoice::Dismiss:
        m_s.ui.dismiss();
        return finish();
    case UpdateChoice::Install:
        // The one choice that keeps the session alive, as download() reads its offer.
        return download();
    }
}

void FeedUpdater::cancel()
{
    // Once unpacking or the package installer runs, it runs to its end.
    if (m_state != State::Checking && m_state != State::Downloading)
        return;
    // Destroying the download also drops its connections to this object. Cancelling while the feed
    // is still being fetched leaves the last check time as it was, so an overdue automatic check
    // is due again after the settle time.
    m_download.reset();
    finish();
}

// The check kind and the state decide whether the user sees the sentence, so both are read before
// finish() resets them.
void FeedUpdater::fail(const QString &sentence)
{
    m_staging.reset();
    m_delegate.aborted(UpdateError{QString::fromLatin1(errorDomain), 2, sentence});
    // A scheduled check fails quietly unless its window was already open.
    if (m_session.check == UpdateCheck::OnCommand || m_state == State::Downloading || m_state == State::Installing)
        m_s.ui.showMessage(UpdateText::failedTitle(), sentence, true);
    finish();
}

void FeedUpdater::finish()
{
    // The session is cleared before the state turns Idle: canCheckChanged may lead a listener to
    // start a new check at once, and clearing afterwards would wipe that check's session.
    m_session = Session{};
    setState(State::Idle);
    schedule();
}

ReleaseArchive::Kind FeedUpdater::archiveKind() const
{
    // With no installation the answer is a folder archive; installFolder() then refuses it with a
    // message.
    const bool package = m_s.installation && m_s.installation->kind() == Installation::Kind::SystemPackage;
    return package ? ReleaseArchive::Kind::DebianPackage : ReleaseArchive::Kind::FolderArchive;
}
