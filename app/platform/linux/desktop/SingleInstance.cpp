#include "platform/linux/desktop/SingleInstance.h"

#include "platform/linux/PrivateSocketServer.h"
#include "platform/linux/RuntimeFolder.h"
#include "platform/linux/desktop/DBusApplication.h"

#include <QDBusConnection>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr quint32 maxMessage = 64 * 1024;

QByteArray frame(const QStringList &urls)
{
    const QByteArray body = QJsonDocument(QJsonArray::fromStringList(urls)).toJson(QJsonDocument::Compact);
    QByteArray message;
    // QDataStream writes big-endian by default, so a body of 300 bytes is preceded by 00 00 01 2C.
    // read() relies on the same default.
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
    // mkpath leaves the mode of an existing folder alone, so owner-only access is set on every
    // claim.
    chmod(QFile::encodeName(m_folder).constData(), 0700);

    m_lock = std::make_unique<QLockFile>(m_folder + QStringLiteral("/instance.lock"));
    m_lock->setStaleLockTime(0); // only a lock whose process is gone is stale
    // On success m_lock stays set, which holds the lock for as long as this object lives.
    if (m_lock->tryLock(0))
        return Claim::Primary;
    // QLockFile also says LockFailedError for a lock it cannot read at all,
    // so the holder must be there to read, and alive.
    qint64 pid = 0;
    // Signal 0 only tests whether the process exists, and EPERM means it does but may not be
    // signalled. The pid must be positive first, since kill treats 0 and negative numbers as
    // process groups.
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

    // A second start's hand-over is one short message; a connection that
    // sends none is closed, and so are those beyond the cap.
    m_server = new PrivateSocketServer(this);
    connect(m_server, &PrivateSocketServer::connected, this, &SingleInstance::accept);
    return m_server->listen(socketPath());
}

void SingleInstance::accept(QLocalSocket *socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
    read(socket);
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
    // The timeout applies to each of the three waits, so 5000 can add up to about 15 seconds.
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
