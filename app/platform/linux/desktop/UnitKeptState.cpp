#include "platform/linux/desktop/UnitKeptState.h"

#include "platform/linux/desktop/NotifySocket.h"
#include "platform/linux/desktop/UserUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int firstHandedOver = 3; // SD_LISTEN_FDS_START
constexpr const char *name = "inkfence-state";
// The state folder's files are a few hundred bytes each.
constexpr qint64 largest = 4 << 20;
constexpr unsigned sealed = F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;

QByteArray storeName(quint64 generation)
{
    return QByteArray(name) + '-' + QByteArray::number(generation % 2);
}

// What the manager handed this process (LISTEN_FDS): all of it, and ours.
std::vector<int> handedOverFds(bool oursOnly)
{
    std::vector<int> fds;
    if (qEnvironmentVariableIntValue("LISTEN_PID") != ::getpid())
        return fds;
    const int count = qEnvironmentVariableIntValue("LISTEN_FDS");
    const QList<QByteArray> names = qgetenv("LISTEN_FDNAMES").split(':');
    for (int i = 0; i < count; ++i) {
        if (!oursOnly || (i < names.size() && names.at(i).startsWith(name)))
            fds.push_back(firstHandedOver + i);
    }
    return fds;
}

} // namespace

std::optional<UnitKeptState::Snapshot> UnitKeptState::handedOver()
{
    std::optional<Snapshot> newest;
    for (const int fd : handedOverFds(true)) {
        if (const std::optional<QByteArray> bytes = readSealed(fd)) {
            if (const std::optional<Snapshot> snapshot = decode(*bytes);
                snapshot && (!newest || snapshot->generation >= newest->generation))
                newest = snapshot;
        }
    }
    return newest;
}

std::unique_ptr<UnitKeptState> UnitKeptState::fromManager()
{
    const QByteArray socket = qgetenv("NOTIFY_SOCKET");
    // No program Inkfence starts inherits them.
    for (const int fd : handedOverFds(false))
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    const std::vector<int> handedOver = handedOverFds(true);
    for (const char *variable : {"LISTEN_PID", "LISTEN_FDS", "LISTEN_FDNAMES"})
        qunsetenv(variable);
    if (socket.isEmpty() || !UserUnit::runningUnderUnit()) {
        for (const int fd : handedOver)
            ::close(fd);
        return nullptr;
    }
    return std::make_unique<UnitKeptState>(socket, handedOver);
}

UnitKeptState::UnitKeptState(QByteArray notifySocket, const std::vector<int> &handedOver)
    : m_socket(std::move(notifySocket))
{
    for (const int fd : handedOver) {
        if (const std::optional<QByteArray> bytes = readSealed(fd)) {
            if (const std::optional<Snapshot> snapshot = decode(*bytes);
                snapshot && snapshot->generation >= m_snapshot.generation)
                m_snapshot = *snapshot;
        }
        ::close(fd);
    }
    // A kill between storing a copy and removing the one before left both:
    // the older goes now, or the store, full, would refuse the next copy,
    // and removing this one's name then would leave only the older.
    if (handedOver.size() > 1)
        NotifySocket::send(m_socket, "FDSTOREREMOVE=1\nFDNAME=" + storeName(m_snapshot.generation + 1));
    // The first run of the unit: its variables are the ones to keep.
    if (m_snapshot.environment.isEmpty())
        m_snapshot.environment = UnitEnvironment::startedWith();
}

void UnitKeptState::restore() const
{
    for (auto it = m_snapshot.files.cbegin(); it != m_snapshot.files.cend(); ++it) {
        const QString &path = it.key();
        if (!it.value()) {
            QFile::remove(path);
            continue;
        }
        const QByteArray &content = *it.value();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.read(content.size() + 1) == content)
            continue;
        file.close();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile save(path);
        if (save.open(QIODevice::WriteOnly) && save.write(content) == content.size())
            save.commit();
    }
}

void UnitKeptState::kept(const QString &path, const std::optional<QByteArray> &content)
{
    if (m_snapshot.files.contains(path) && m_snapshot.files.value(path) == content)
        return;
    m_snapshot.files.insert(path, content);
    ++m_snapshot.generation;
    const int fd = sealedMemoryFile(encode(m_snapshot));
    if (fd < 0)
        return;
    // The new one first: a kill in between leaves both, and the newer wins.
    if (NotifySocket::send(m_socket, "FDSTORE=1\nFDNAME=" + storeName(m_snapshot.generation), fd))
        NotifySocket::send(m_socket, "FDSTOREREMOVE=1\nFDNAME=" + storeName(m_snapshot.generation + 1));
    ::close(fd);
}

QByteArray UnitKeptState::encode(const Snapshot &snapshot)
{
    QJsonObject files;
    for (auto it = snapshot.files.cbegin(); it != snapshot.files.cend(); ++it)
        files.insert(it.key(), it.value() ? QJsonValue(QString::fromLatin1(it.value()->toBase64())) : QJsonValue());
    QJsonObject environment;
    for (auto it = snapshot.environment.cbegin(); it != snapshot.environment.cend(); ++it)
        environment.insert(QString::fromLocal8Bit(it.key()),
                           it.value() ? QJsonValue(QString::fromLatin1(it.value()->toBase64())) : QJsonValue());
    return QJsonDocument(QJsonObject{{u"inkfence"_s, 1},
                                     {u"generation"_s, QString::number(snapshot.generation)},
                                     {u"files"_s, files},
                                     {u"environment"_s, environment}})
        .toJson(QJsonDocument::Compact);
}

std::optional<UnitKeptState::Snapshot> UnitKeptState::decode(const QByteArray &bytes)
{
    const QJsonObject o = QJsonDocument::fromJson(bytes).object();
    bool isNumber = false;
    Snapshot snapshot;
    snapshot.generation = o.value("generation"_L1).toString().toULongLong(&isNumber);
    if (o.value("inkfence"_L1).toInt() != 1 || !isNumber || !o.value("files"_L1).isObject())
        return std::nullopt;
    const QJsonObject files = o.value("files"_L1).toObject();
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        if (!QDir::isAbsolutePath(it.key()))
            return std::nullopt;
        if (it.value().isNull())
            snapshot.files.insert(it.key(), std::nullopt);
        else if (it.value().isString())
            snapshot.files.insert(it.key(), QByteArray::fromBase64(it.value().toString().toLatin1()));
        else
            return std::nullopt;
    }
    const QJsonObject environment = o.value("environment"_L1).toObject();
    for (auto it = environment.constBegin(); it != environment.constEnd(); ++it) {
        const QByteArray variable = it.key().toLocal8Bit();
        if (it.value().isNull())
            snapshot.environment.insert(variable, std::nullopt);
        else if (it.value().isString())
            snapshot.environment.insert(variable, QByteArray::fromBase64(it.value().toString().toLatin1()));
        else
            return std::nullopt;
    }
    return snapshot;
}

int UnitKeptState::sealedMemoryFile(const QByteArray &bytes)
{
    const int fd = ::memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return -1;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n <= 0)
            break;
        written += n;
    }
    if (written != bytes.size() || ::fcntl(fd, F_ADD_SEALS, sealed) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::optional<QByteArray> UnitKeptState::readSealed(int fd)
{
    struct stat info {};
    const int seals = ::fcntl(fd, F_GET_SEALS);
    if (seals < 0 || (unsigned(seals) & sealed) != sealed || ::fstat(fd, &info) != 0 || info.st_size > largest)
        return std::nullopt;
    QByteArray bytes(qsizetype(info.st_size), Qt::Uninitialized);
    qsizetype read = 0;
    while (read < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + read, size_t(bytes.size() - read), read);
        if (n <= 0)
            return std::nullopt;
        read += n;
    }
    return bytes;
}
