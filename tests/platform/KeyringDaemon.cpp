/*
 * Runs a private keyring daemon whose prompts are answered inside the test process. The
 * constructor goes through its steps in a fixed order: check that the bus is free, start the mock
 * prompter, start the daemon with the prompter's name in its environment, hand over the password,
 * then poll until the service name is taken. Any failure leaves an error text and m_ready false,
 * and the destructor undoes whatever had been started.
 */
#include "KeyringDaemon.h"

#include <QDeadlineTimer>

#include <gcr/gcr-base.h>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// Used both to create the login keyring and to answer its prompts, so the two always agree.
constexpr char kPassword[] = "inkfence";
constexpr char kSecretServiceName[] = "org.freedesktop.secrets";

// Asks the bus itself, which does not start the service. A missing bus or a failed call counts as
// no owner.
bool secretServiceHasOwner()
{
    GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        return false;
    GVariant *reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", kSecretServiceName), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    g_object_unref(bus);
    gboolean owned = FALSE;
    if (reply) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
    }
    return owned;
}

} // namespace

KeyringDaemon::KeyringDaemon()
{
    if (secretServiceHasOwner()) {
        m_error = u"a Secret Service already runs on this bus"_s;
        return;
    }
    // gnome-keyring sends its prompts to the prompter this names instead of
    // the desktop's, which would need a display.
    const char *prompter = gcr_mock_prompter_start();
    // Set at once, so the destructor stops the prompter even if a later step fails.
    m_prompterStarted = true;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"GNOME_KEYRING_TEST_PROMPTER"_s, QString::fromUtf8(prompter));
    m_process.setProcessEnvironment(environment);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(u"gnome-keyring-daemon"_s, {u"--foreground"_s, u"--unlock"_s, u"--components=secrets"_s});
    if (!m_process.waitForStarted()) {
        m_error = u"gnome-keyring-daemon did not start: "_s + m_process.errorString();
        return;
    }
    // A password on stdin creates the login keyring, unlocked.
    m_process.write(kPassword);
    // Closing the channel marks the end of the password.
    m_process.closeWriteChannel();

    // Ready once it owns the Secret Service name; a call before that would
    // start a second daemon through bus activation.
    const QDeadlineTimer deadline(10s);
    while (!secretServiceHasOwner()) {
        if (m_process.state() == QProcess::NotRunning) {
            m_error = u"gnome-keyring-daemon exited before it served"_s;
            return;
        }
        if (deadline.hasExpired()) {
            m_error = u"gnome-keyring-daemon did not take the Secret Service name"_s;
            return;
        }
        // Doubles as the pause between polls, and returns early if the daemon exits.
        m_process.waitForFinished(50);
    }
    m_ready = true;
}

// Asks the daemon to quit and kills it after 5 seconds. The prompter stops last, so it is there
// for as long as the daemon runs.
KeyringDaemon::~KeyringDaemon()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    if (m_prompterStarted)
        gcr_mock_prompter_stop();
}

void KeyringDaemon::expectPrompt(Answer answer)
{
    switch (answer) {
    case Answer::Password:
        gcr_mock_prompter_expect_password_ok(kPassword, nullptr);
        break;
    case Answer::Cancel:
        gcr_mock_prompter_expect_password_cancel();
        break;
    case Answer::Dismiss:
        gcr_mock_prompter_expect_close();
        break;
    }
}

bool KeyringDaemon::promptPending() const
{
    return gcr_mock_prompter_is_expecting();
}
