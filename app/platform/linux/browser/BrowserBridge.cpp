#include "platform/linux/browser/BrowserBridge.h"

#include "platform/linux/browser/BridgePaths.h"
#include "platform/linux/browser/BrowserConnection.h"
#include "platform/linux/browser/BridgeBrowsers.h"
#include "platform/linux/browser/ExtensionHelpPage.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder is private already; the peer's own word is checked too, since
// whoever gets in can steer the user's browsers.
bool peerIsSameUser(const QLocalSocket *socket)
{
    ucred cred{};
    socklen_t length = sizeof cred;
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        return false;
    return cred.uid == geteuid();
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
    for (BrowserConnection *connection : std::as_const(m_connections)) {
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
    chmod(QFile::encodeName(m_options.runtimeFolder).constData(), 0700);
    // Only the one Inkfence of this user gets here, so a socket already
    // there was left by a crash.
    QLocalServer::removeServer(socketPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath()))
        return false;
    connect(m_server, &QLocalServer::newConnection, this, &BrowserBridge::accept);
    return true;
}

void BrowserBridge::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (!peerIsSameUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto *connection = new BrowserConnection(socket, m_options.scanTimeoutMs, this);
        m_connections << connection;
        connect(connection, &BrowserConnection::greetedNow, this, [this, connection] { greeted(connection); });
        connect(connection, &BrowserConnection::closed, this, [this, connection] { closed(connection); });
        connect(connection, &BrowserConnection::linkChanged, this, [this, connection] {
            if (m_byBrowser.value(connection->browserId()) == connection)
                Q_EMIT linkChanged(connection->browserId());
        });
    }
}

void BrowserBridge::greeted(BrowserConnection *connection)
{
    const QString id = connection->browserId();
    if (id.isEmpty())
        return; // a host that cannot tell its browser serves none
    BrowserConnection *older = m_byBrowser.value(id);
    const Link before = link(id);
    m_byBrowser.insert(id, connection);
    // The browser restarted its host: the old one is on its way out.
    if (older)
        older->close();
    if (link(id) != before)
        Q_EMIT linkChanged(id);
}

void BrowserBridge::closed(BrowserConnection *connection)
{
    m_connections.removeOne(connection);
    const QString id = connection->browserId();
    if (!id.isEmpty() && m_byBrowser.value(id) == connection) {
        m_byBrowser.remove(id);
        // The connection's own linkChanged came while it was still listed,
        // so the change is already told.
    }
    connection->deleteLater();
}

BrowserExtensions::Link BrowserBridge::link(const QString &browserId) const
{
    const BrowserConnection *connection = m_byBrowser.value(browserId);
    return connection ? connection->link() : Link::None;
}

void BrowserBridge::scan(const QString &browserId, const QStringList &domains, const QString &redirect,
                         std::function<void(Scan)> done)
{
    BrowserConnection *connection = m_byBrowser.value(browserId);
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
