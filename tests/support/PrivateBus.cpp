/*
 * Starts a dbus-daemon on a socket in a temporary folder and stops it when the object goes. The
 * constructor writes the configuration, launches the daemon and blocks until it prints its
 * address; a failure on the way leaves its text in m_error and m_address empty, which is how
 * isReady() tells the two outcomes apart.
 */
#include "PrivateBus.h"

#include <QDeadlineTimer>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {
constexpr int startLimitMs = 10000;
constexpr int stopLimitMs = 5000;

// The session bus's open policy, without its service folders: nothing on
// this bus is started on demand.
constexpr auto config = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <listen>unix:path=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">%2
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
} // namespace

PrivateBus::PrivateBus(Users users)
{
    if (!m_dir.isValid()) {
        m_error = u"No temporary folder: %1"_s.arg(m_dir.errorString());
        return;
    }
    const QString configPath = m_dir.filePath(u"bus.conf"_s);
    QFile file(configPath);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(QString::fromUtf8(config)
                          .arg(m_dir.filePath(u"socket"_s),
                               users == Users::Any ? u"\n    <allow user=\"*\"/>"_s : QString())
                          .toUtf8()) < 0) {
        m_error = u"Cannot write %1: %2"_s.arg(configPath, file.errorString());
        return;
    }
    // Closing writes out what QFile still buffers, so the daemon finds the whole configuration
    // when it opens the file by name.
    file.close();

    m_daemon.setProgram(u"dbus-daemon"_s);
    // Without a fork the daemon stays our direct child, which terminate() and kill() in the
    // destructor can reach. The address goes to standard output, where the loop below reads it.
    m_daemon.setArguments({u"--config-file=%1"_s.arg(configPath), u"--nofork"_s, u"--nosyslog"_s,
                           u"--print-address=1"_s});
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_daemon.start();
    if (!m_daemon.waitForStarted(startLimitMs)) {
        m_error = u"Cannot start dbus-daemon: %1"_s.arg(m_daemon.errorString());
        return;
    }
    // A read may bring only part of the line, so the loop goes on until a whole line is there,
    // with one deadline shared by all the reads.
    const QDeadlineTimer deadline(startLimitMs);
    while (!m_daemon.canReadLine()) {
        if (m_daemon.state() == QProcess::NotRunning || deadline.hasExpired()
            || !m_daemon.waitForReadyRead(int(deadline.remainingTime()))) {
            m_error = u"dbus-daemon printed no address (its errors are above)."_s;
            return;
        }
    }
    m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
}

PrivateBus::~PrivateBus()
{
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(stopLimitMs)) {
        m_daemon.kill();
        m_daemon.waitForFinished(stopLimitMs);
    }
}
