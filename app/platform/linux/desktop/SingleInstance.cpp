#include "platform/linux/desktop/SingleInstance.h"

#include "platform/linux/RuntimeFolder.h"
#include "platform/linux/desktop/DBusApplication.h"

#include <QDBusConnection>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr quint32 maxMessage = 64 * 1024;

// The socket's folder is private, but check the peer too: only our own user
// may hand us URLs.
bool peerIsSameUser(QLocalSocket *socket)
{
    ucred cred{};
    socklen_t length = sizeof cred;
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        return false;
    return cred.uid == geteuid();
}

QByteArray frame(const QStringList &urls)
{
    const QByteArray body = QJsonDocument(QJsonArray::fromStringList(urls)).toJson(QJsonDocument::Compact);
    QByteArray message;
    QDataStream(&message, QIODevice::WriteOnly) << quint32(body.size());
    return message + body;
}

} // namespace

SingleInstance::SingleInstance(const QString &folder, QObject *parent)
    : AppInstance(parent)
    , m_folder(folder.isEmpty() ? defaultFolder() : folder)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultFolder()
{
    return appRuntimeFolder();
}

QString SingleInstance::socketPath() const
{
    return m_folder + QStringLiteral("/instance.sock");
}

AppInstance::Claim SingleInstance::claim()
{
    // Only a live Inkfence holding the lock means "hand over and leave";
    // anything else is an error the user must hear about.
    if (m_folder.isEmpty()) {
        m_error = QStringLiteral("Inkfence can't find a private runtime folder for this user (XDG_RUNTIME_DIR).");
        return Claim::Failed;
    }
    if (!QDir().mkpath(m_folder)) {
        m_error = QStringLiteral("Inkfence can't create its runtime folder %1.").arg(m_folder);
        return Claim::Failed;
    }
    chmod(QFile::encodeName(m_folder).constData(), 0700);

    m_lock = std::make_unique<QLockFile>(m_folder + QStringLiteral("/instance.lock"));
    m_lock->setStaleLockTime(0); // only a lock whose process is gone is stale
    if (m_lock->tryLock(0))
        return Claim::Primary;
    // QLockFile also says LockFailedError for a lock it cannot read at all,
    // so the holder must be there to read, and alive.
    qint64 pid = 0;
    const bool held = m_lock->error() == QLockFile::LockFailedError && m_lock->getLockInfo(&pid, nullptr, nullptr)
        && pid > 0 && (kill(pid_t(pid), 0) == 0 || errno == EPERM);
    m_lock.reset();
    if (held)
        return Claim::AnotherRuns;
    m_error = QStringLiteral("Inkfence can't take its lock in %1.").arg(m_folder);
    return Claim::Failed;
}

bool SingleInstance::listen()
{
    auto *bus = new DBusApplication(this);
    connect(bus, &DBusApplication::urlsReceived, this, &AppInstance::urlsReceived);
    connect(bus, &DBusApplication::activated, this, &AppInstance::activated);
    bus->registerOn(QDBusConnection::sessionBus());

    QLocalServer::removeServer(socketPath()); // left behind by a crash
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath()))
        return false;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        read(socket);
    }
}

void SingleInstance::read(QLocalSocket *socket)
{
    if (socket->bytesAvailable() < 4)
        return;
    quint32 size = 0;
    QDataStream(socket->peek(4)) >> size;
    if (size > maxMessage) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < qint64(4 + size))
        return;
    socket->read(4);
    const QJsonDocument doc = QJsonDocument::fromJson(socket->read(size));
    QStringList urls;
    for (const QJsonValue &v : doc.array()) {
        if (v.isString())
            urls << v.toString();
    }
    socket->write("1");
    socket->flush();
    // No address at all is a start of its own: an empty list is kept apart
    // from a list whose entries were not addresses.
    if (!urls.isEmpty())
        Q_EMIT urlsReceived(urls);
    else if (doc.isArray() && doc.array().isEmpty())
        Q_EMIT activated();
}

bool SingleInstance::forward(const QStringList &urls, int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(frame(urls));
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    if (!socket.waitForReadyRead(timeoutMs))
        return false;
    return socket.read(1) == "1";
}
