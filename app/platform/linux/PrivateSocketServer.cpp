#include "platform/linux/PrivateSocketServer.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr char firstWordTimer[] = "inkfenceFirstWord";

// The folder is private already; the peer's own word is checked too, since
// whoever gets in can steer Inkfence. Its process, or nothing for another
// user's.
std::optional<qint64> sameUserPeer(const QLocalSocket *socket)
{
    ucred cred{};
    socklen_t length = sizeof cred;
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0
        || cred.uid != geteuid())
        return std::nullopt;
    return qint64(cred.pid);
}

} // namespace

PrivateSocketServer::PrivateSocketServer(Options options, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_watch(new QTimer(this))
{
    connect(m_watch, &QTimer::timeout, this, [this] {
        if (!isListening() || !QFileInfo::exists(m_path))
            relisten();
    });
}

PrivateSocketServer::~PrivateSocketServer() = default;

bool PrivateSocketServer::listen(const QString &path)
{
    m_path = path;
    m_watch->start(m_options.relistenMs);
    relisten();
    return isListening();
}

bool PrivateSocketServer::isListening() const
{
    return m_server && m_server->isListening();
}

void PrivateSocketServer::relisten()
{
    delete m_server;
    // Only the one Inkfence of this user gets here, so a socket already
    // there was left by a crash, or is this server's own, shut.
    QLocalServer::removeServer(m_path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &PrivateSocketServer::accept);
    m_server->listen(m_path);
}

void PrivateSocketServer::keep(QLocalSocket *socket)
{
    delete socket->findChild<QTimer *>(QLatin1StringView(firstWordTimer), Qt::FindDirectChildrenOnly);
}

void PrivateSocketServer::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        const std::optional<qint64> peer = sameUserPeer(socket);
        if (!peer || m_open >= m_options.maxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Off the server, which goes when it listens again.
        socket->setParent(this);
        ++m_open;
        connect(socket, &QObject::destroyed, this, [this] { --m_open; });
        auto *firstWord = new QTimer(socket);
        firstWord->setObjectName(QLatin1StringView(firstWordTimer));
        firstWord->setSingleShot(true);
        connect(firstWord, &QTimer::timeout, socket, &QLocalSocket::abort);
        firstWord->start(m_options.firstWordMs);
        Q_EMIT connected(socket, *peer);
    }
    // An accept that failed (no descriptor left) shut the server.
    if (!isListening())
        QTimer::singleShot(0, this, [this] {
            if (!isListening())
                relisten();
        });
}
