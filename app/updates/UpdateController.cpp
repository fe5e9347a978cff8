#include "updates/UpdateController.h"

#include "UpdatePolicy.h"
#include "UpdateReminder.h"
#include "UpdateSetup.h"

#include <QSettings>

UpdateController::UpdateController(Services services, QObject *parent)
    : QObject(parent)
    , m_s(std::move(services))
{
}

UpdateController::~UpdateController()
{
    // The service asks this object its questions; it goes first.
    m_updater.reset();
}

void UpdateController::start()
{
    if (m_updater)
        return;
    if (!UpdateSetup::from(m_s.build.feed, m_s.build.publicKey)) {
        m_configurationError = QString::fromLatin1(UpdateSetup::notConfigured);
        Q_EMIT changed();
        return;
    }

    // A reminder stands only while it names a build newer than this one, so
    // it disappears at the first start after the update is installed.
    const UpdateReminder::Reading reminder =
        UpdateReminder::read(m_s.settings.value(QLatin1StringView(UpdateReminder::key)), m_s.build.build);
    if (reminder.stands) {
        m_availableVersion = reminder.version;
    } else {
        m_availableVersion.reset();
        m_s.settings.remove(QLatin1StringView(UpdateReminder::key));
        m_s.settings.sync();
        runOnChange();
    }

    m_updater = m_s.makeUpdater(*this);
    if (!m_updater) {
        m_configurationError = QString::fromLatin1(unavailableMessage);
        Q_EMIT changed();
        return;
    }
    // Reported at once and at every change, on this thread while this
    // object lives.
    connect(m_updater.get(), &Updater::canCheckChanged, this, &UpdateController::canCheckReported);
    connect(m_updater.get(), &Updater::automaticChecksChanged, this, &UpdateController::automaticChecksReported);
    canCheckReported(m_updater->canCheck());
    automaticChecksReported(m_updater->automaticChecks());

    if (const std::optional<QString> failure = m_updater->start())
        m_configurationError = *failure;
    Q_EMIT changed();
}

void UpdateController::checkForUpdates()
{
    if (!m_updater || m_configurationError || !m_canCheck)
        return;
    if (m_s.blocking()) {
        showBlockingNotice();
        return;
    }
    m_updater->checkForUpdates();
}

bool UpdateController::validateMenuItem() const
{
    return m_updater && !m_configurationError && m_canCheck && !m_s.blocking();
}

void UpdateController::showBlockingNotice()
{
    if (m_s.showNotice)
        m_s.showNotice();
}

void UpdateController::setAutomaticChecks(bool on)
{
    if (m_updater)
        m_updater->setAutomaticChecks(on);
}

std::optional<UpdateError> UpdateController::mayProceed(const Release &release, UpdateCheck)
{
    if (UpdatePolicy::mayInstall(m_s.blocking()))
        return std::nullopt;
    remember(release);
    return UpdateError{QString::fromLatin1(errorDomain), 1,
                       QStringLiteral("Updates are available after your writing session.")};
}

void UpdateController::foundValidUpdate(const Release &release)
{
    remember(release);
}

void UpdateController::foundNoUpdate()
{
    forget();
}

void UpdateController::userChose(UpdateChoice choice, const Release &)
{
    // Installing and dismissing leave the reminder: the update is still
    // known until it is installed or skipped.
    if (choice == UpdateChoice::Skip)
        forget();
}

bool UpdateController::shouldShowScheduledUpdate(const Release &release)
{
    // The answer is given now; the menu and the card offer the update
    // once the service is done asking.
    QMetaObject::invokeMethod(this, [this, release] { remember(release); }, Qt::QueuedConnection);
    return false;
}

bool UpdateController::mayRelaunch()
{
    if (m_s.blocking()) {
        showBlockingNotice();
        return false;
    }
    m_updateTerminationPending = true;
    return true;
}

void UpdateController::aborted(const UpdateError &)
{
    m_updateTerminationPending = false;
}

void UpdateController::canCheckReported(bool canCheck)
{
    const bool was = m_canCheck;
    m_canCheck = canCheck;
    if (was != canCheck)
        Q_EMIT changed();
    runOnChange();
}

void UpdateController::automaticChecksReported(bool on)
{
    if (m_automaticChecks == on)
        return;
    m_automaticChecks = on;
    Q_EMIT changed();
}

void UpdateController::remember(const Release &release)
{
    m_availableVersion = release.displayVersion;
    m_s.settings.setValue(QLatin1StringView(UpdateReminder::key),
                          UpdateReminder::stored(release.version, release.displayVersion));
    m_s.settings.sync();
    Q_EMIT changed();
    runOnChange();
}

void UpdateController::forget()
{
    m_availableVersion.reset();
    m_s.settings.remove(QLatin1StringView(UpdateReminder::key));
    m_s.settings.sync();
    Q_EMIT changed();
    runOnChange();
}

void UpdateController::runOnChange()
{
    if (onChange)
        onChange();
}
