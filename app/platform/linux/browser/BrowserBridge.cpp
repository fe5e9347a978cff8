/*
 * Keeps track of the browser extensions connected through a private socket, and passes scans to
 * them. The server's connected signal leads to accept(), which numbers the connection and lists
 * it; profiles() gives those numbers out and scan() takes them back. Signals from a connection
 * retire older ones of the same profile and take closed ones off the list. Apart from the socket,
 * a running browser's command line tells which profile it has and how to open addresses in it.
 */
#include "platform/linux/browser/BrowserBridge.h"

#include "platform/linux/PrivateSocketServer.h"

#include "platform/linux/browser/BridgePaths.h"
#include "platform/linux/browser/BrowserConnection.h"
#include "platform/linux/browser/BridgeBrowsers.h"
#include "platform/linux/browser/ExtensionHelpPage.h"
#include "platform/linux/browser/ProfileArguments.h"
#include "platform/linux/workspace/ProcFs.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The split needs a single argument with " -" in it: "/opt/google/chrome/chrome --incognito"
// becomes two arguments, while a lone program path with a plain space stays whole.
QStringList argumentsOf(const QString &procRoot, qint64 pid)
{
    QStringList argv;
    for (const QByteArray &arg : ProcFs::cmdline(procRoot, pid))
        argv << QFile::decodeName(arg);
    // Chromium's main process writes its arguments back as one line, split
    // by spaces (a folder whose name has one is cut there, the same way
    // each time).
    if (argv.size() == 1 && argv.first().contains(u" -"_s))
        argv = argv.first().split(u' ', Qt::SkipEmptyParts);
    return argv;
}

} // namespace

BrowserBridge::BrowserBridge(Options options, QObject *parent)
    : BrowserExtensions(parent)
    , m_options(std::move(options))
{
}

BrowserBridge::~BrowserBridge()
{
    // Connections go first, quietly: nobody listens for their last changes.
    for (const auto &[id, connection] : std::as_const(m_connections)) {
        // Without this, a closed signal sent during the delete would run closed(), which removes
        // entries from the very list this loop walks.
        disconnect(connection, nullptr, this, nullptr);
        delete connection;
    }
}

QString BrowserBridge::socketPath() const
{
    return BridgePaths::socketPath(m_options.runtimeFolder);
}

bool BrowserBridge::listen()
{
    if (m_options.runtimeFolder.isEmpty() || !QDir().mkpath(m_options.runtimeFolder))
        return false;
    // Applied to a folder that was already there too, whatever mode it had: only its owner may
    // enter.
    chmod(QFile::encodeName(m_options.runtimeFolder).constData(), 0700);
    // The hello timeout serves as the server's firstWordMs: a connection that has not greeted by
    // then is aborted.
    m_server = new PrivateSocketServer(
        PrivateSocketServer::Options{m_options.maxConnections, m_options.helloTimeoutMs, m_options.relistenMs}, this);
    connect(m_server, &PrivateSocketServer::connected, this, &BrowserBridge::accept);
    return m_server->listen(socketPath());
}

void BrowserBridge::accept(QLocalSocket *socket, qint64 peerPid)
{
    auto *connection = new BrowserConnection(socket, peerPid, m_options.scanTimeoutMs, m_options.procRoot, this);
    // Numbers count up and are not reused, so one held after its connection closed finds nothing
    // in scan() instead of reaching a newer connection.
    m_connections.append({++m_lastLink, connection});
    // The greeting deletes the timer that the server put on the socket before it emitted
    // connected.
    connect(connection, &BrowserConnection::greetedNow, this, [socket] { PrivateSocketServer::keep(socket); });
    connect(connection, &BrowserConnection::profileKnown, this, [this, connection] { profileKnown(connection); });
    connect(connection, &BrowserConnection::closed, this, [this, connection] { closed(connection); });
    connect(connection, &BrowserConnection::linkChanged, this,
            [this, connection] { Q_EMIT linkChanged(connection->browserId()); });
}

void BrowserBridge::profileKnown(BrowserConnection *connection)
{
    // The browser restarted that profile's host: the old one is on its way out.
    QList<BrowserConnection *> older;
    // Collected first and closed afterwards, since close() may lead to closed(), which changes
    // m_connections. The connection that has just made its profile known is the one that stays.
    for (const auto &[id, other] : std::as_const(m_connections)) {
        if (other != connection && other->sameProfile(*connection))
            older << other;
    }
    for (BrowserConnection *other : std::as_const(older))
        other->close();
}

void BrowserBridge::closed(BrowserConnection *connection)
{
    // Its own linkChanged came as it closed.
    m_connections.removeIf([connection](const auto &entry) { return entry.second == connection; });
    // Deleted later because this runs inside a signal of the connection itself. It is off the list
    // by now, so no lookup can return it in the meantime.
    connection->deleteLater();
}

QList<BrowserExtensions::Profile> BrowserBridge::profiles() const
{
    QList<Profile> all;
    for (const auto &[id, connection] : m_connections) {
        if (connection->greeted())
            all << connection->profile(id);
    }
    return all;
}

// The best state among the browser's greeted connections: with one profile at CannotRead and
// another at Reading, the answer is Reading. An empty id gives None, even if a connection's own id
// is empty.
BrowserExtensions::Link BrowserBridge::link(const QString &browserId) const
{
    Link best = Link::None;
    for (const auto &[id, connection] : m_connections) {
        if (!connection->greeted() || connection->browserId() != browserId || browserId.isEmpty())
            continue;
        if (connection->link() == Link::Reading)
            return Link::Reading;
        if (connection->link() == Link::CannotRead)
            best = Link::CannotRead;
    }
    return best;
}

void BrowserBridge::scan(quint64 link, const QStringList &domains, const QString &redirect,
                         std::function<void(Scan)> done)
{
    BrowserConnection *connection = nullptr;
    for (const auto &[id, candidate] : std::as_const(m_connections)) {
        if (id == link)
            connection = candidate;
    }
    // A number that is no longer listed counts as Link::None, so the caller hears NotConnected
    // instead of getting no answer.
    switch (connection ? connection->link() : Link::None) {
    case Link::None:
        answerLater(std::move(done), {Scan::Outcome::NotConnected});
        return;
    case Link::CannotRead:
        answerLater(std::move(done), {Scan::Outcome::CannotRead});
        return;
    case Link::Reading:
        connection->scan(domains, redirect, std::move(done));
        return;
    }
}

void BrowserBridge::release()
{
    for (const auto &[id, connection] : std::as_const(m_connections)) {
        if (connection->link() == Link::Reading)
            connection->release();
    }
}

// The timer is tied to this object: if the bridge is destroyed before the event loop runs it,
// `done` is not called.
void BrowserBridge::answerLater(std::function<void(Scan)> done, Scan result)
{
    // Answers never come before scan() returns, whatever they are.
    QTimer::singleShot(0, this, [done = std::move(done), result] { done(result); });
}

QUrl BrowserBridge::helpPage(const QString &browserId) const
{
    const BridgeBrowser *browser = BridgeBrowsers::find(browserId);
    if (!browser || m_options.extensionFolder.isEmpty())
        return {};
    return ExtensionHelpPage::write(*browser, m_options.extensionFolder, m_options.helpFolder);
}

// Empty when the app is not a browser the bridge serves; otherwise the key is worked out from the
// arguments its process runs with now.
QString BrowserBridge::profileOf(const RunningApp &instance) const
{
    const BridgeBrowser *browser = BridgeBrowsers::find(instance.id);
    if (!browser)
        return {};
    return ProfileArguments::key(browser->family, argumentsOf(m_options.procRoot, instance.pid));
}

bool BrowserBridge::openIn(const RunningApp &instance, const QStringList &urls)
{
    const BridgeBrowser *browser = BridgeBrowsers::find(instance.id);
    const auto stat = ProcFs::stat(m_options.procRoot, instance.pid);
    // A pid can be reused after the browser exits. The start time must match as well, or the
    // addresses could go to an unrelated process's program.
    if (!browser || !stat || stat->startTime != instance.startTime)
        return false;
    const QStringList argv = argumentsOf(m_options.procRoot, instance.pid);
    const QString program = QFile::decodeName(ProcFs::exe(m_options.procRoot, instance.pid));
    // Checked before anything is started: the program must be known, and its arguments must be
    // ones through which a second start reaches the running browser. True from here on means that
    // the helper process started, not that a page opened.
    if (program.isEmpty() || !ProfileArguments::reachesRunning(browser->family, argv))
        return false;
    // The browser's own program with its profile's options hands the
    // addresses to the running browser of that profile and leaves.
    return QProcess::startDetached(program, ProfileArguments::of(browser->family, argv) + urls);
}
