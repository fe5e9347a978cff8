#include "platform/linux/desktop/UnitKeptState.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Stands in for the manager's file descriptor store on a socket of its
// own: keeps each file sent with FDSTORE=1 under its name, drops a name on
// FDSTOREREMOVE=1, as the manager does.
class StandInStore {
public:
    explicit StandInStore(const QString &path, bool removes = true)
        : m_path(QFile::encodeName(path))
        , m_removes(removes)
    {
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, m_path.constData(), size_t(m_path.size()));
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
    }
    ~StandInStore()
    {
        for (const int fd : std::as_const(m_stored))
            ::close(fd);
        ::close(m_fd);
    }
    QByteArray socket() const { return m_path; }

    // Takes every message sent so far.
    void receive()
    {
        for (;;) {
            char text[512] = {};
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
            iovec part{text, sizeof(text) - 1};
            msghdr message{};
            message.msg_iov = &part;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof(control);
            if (::recvmsg(m_fd, &message, MSG_CMSG_CLOEXEC) < 0)
                return;
            int fd = -1;
            if (cmsghdr *rights = CMSG_FIRSTHDR(&message); rights && rights->cmsg_type == SCM_RIGHTS)
                std::memcpy(&fd, CMSG_DATA(rights), sizeof(int));
            QMap<QByteArray, QByteArray> fields;
            for (const QByteArray &line : QByteArray(text).split('\n')) {
                const qsizetype equals = line.indexOf('=');
                if (equals > 0)
                    fields.insert(line.left(equals), line.mid(equals + 1));
            }
            const QByteArray name = fields.value("FDNAME");
            if (fields.value("FDSTORE") == "1" && fd >= 0) {
                if (m_stored.contains(name))
                    ::close(m_stored.take(name));
                m_stored.insert(name, fd);
            } else if (fields.value("FDSTOREREMOVE") == "1" && m_removes && m_stored.contains(name)) {
                ::close(m_stored.take(name));
            } else if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    QStringList names() const
    {
        QStringList names;
        for (auto it = m_stored.cbegin(); it != m_stored.cend(); ++it)
            names << QString::fromLatin1(it.key());
        return names;
    }
    // What a restarted unit is handed: its own copies of the stored files.
    // The manager keeps no order; `reversed` hands them over the other way.
    std::vector<int> handedOver(bool reversed = false) const
    {
        std::vector<int> fds;
        for (const int fd : std::as_const(m_stored))
            fds.push_back(::fcntl(fd, F_DUPFD_CLOEXEC, 3));
        if (reversed)
            std::reverse(fds.begin(), fds.end());
        return fds;
    }

private:
    QByteArray m_path;
    bool m_removes;
    int m_fd = -1;
    QMap<QByteArray, int> m_stored;
};

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

void put(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

class TestUnitKeptState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // What the user did to the files between a kill and the restart is
    // undone; files Inkfence never kept are not touched.
    void aRestartFindsTheFilesAsLastWritten_data()
    {
        QTest::addColumn<bool>("storeRemoves");
        QTest::addColumn<bool>("reversed");
        QTest::newRow("the older file removed") << true << false;
        // A kill between storing the newer file and removing the older.
        QTest::newRow("killed before the older file went") << false << false;
        QTest::newRow("killed before the older file went, handed over the other way") << false << true;
    }
    void aRestartFindsTheFilesAsLastWritten()
    {
        QFETCH(bool, storeRemoves);
        QFETCH(bool, reversed);
        QTemporaryDir dir;
        StandInStore store(dir.filePath(u"notify"_s), storeRemoves);
        const QString today = dir.filePath(u"today.json"_s), counts = dir.filePath(u"counts.json"_s),
                      asked = dir.filePath(u"browsers.json"_s), other = dir.filePath(u"other.json"_s);
        {
            UnitKeptState kept(store.socket(), {});
            kept.kept(today, "rules 1"_ba);
            kept.kept(today, "rules 2"_ba);
            kept.kept(counts, "120 words"_ba);
            kept.kept(asked, "asked"_ba);
            kept.kept(asked, std::nullopt);
            store.receive();
        }
        QVERIFY2(!store.names().isEmpty(), "nothing was stored");
        if (storeRemoves)
            QCOMPARE(store.names().size(), 1);

        put(today, "loosened");
        QFile::remove(counts);
        put(asked, "made again");
        put(other, "not kept");

        UnitKeptState restarted(store.socket(), store.handedOver(reversed));
        restarted.restore();
        QCOMPARE(contentOf(today), "rules 2"_ba);
        QCOMPARE(contentOf(counts), "120 words"_ba);
        QVERIFY(!QFile::exists(asked));
        QCOMPARE(contentOf(other), "not kept"_ba);
    }

    // A file the user could have written to (through the unit's /proc, say)
    // is no copy of ours, nor is one of another program.
    void onlySealedFilesOfOursAreTaken_data()
    {
        QTest::addColumn<bool>("seal");
        QTest::addColumn<QByteArray>("content");
        const QByteArray ours = UnitKeptState::encode({7, {{u"/tmp/x/today.json"_s, "rules"_ba}}, {}});
        QTest::newRow("ours, sealed") << true << ours;
        QTest::newRow("ours, not sealed") << false << ours;
        QTest::newRow("another program's") << true << "{\"files\": {}}"_ba;
        QTest::newRow("a relative path") << true << UnitKeptState::encode({7, {{u"today.json"_s, "rules"_ba}}, {}});
    }
    void onlySealedFilesOfOursAreTaken()
    {
        QFETCH(bool, seal);
        QFETCH(QByteArray, content);
        const int fd = seal ? UnitKeptState::sealedMemoryFile(content) : ::memfd_create("test", MFD_CLOEXEC);
        QVERIFY(fd >= 0);
        if (!seal)
            QCOMPARE(::write(fd, content.constData(), size_t(content.size())), ssize_t(content.size()));
        const std::optional<QByteArray> read = UnitKeptState::readSealed(fd);
        const bool taken = read && UnitKeptState::decode(*read);
        QCOMPARE(taken, QByteArray(QTest::currentDataTag()) == "ours, sealed");
        ::close(fd);
    }

    void aSealedFileCanNotBeWritten()
    {
        const int fd = UnitKeptState::sealedMemoryFile("rules"_ba);
        QVERIFY(fd >= 0);
        QVERIFY(::pwrite(fd, "x", 1, 0) < 0);
        QVERIFY(::ftruncate(fd, 0) < 0);
        QCOMPARE(UnitKeptState::readSealed(fd), std::optional<QByteArray>("rules"_ba));
        ::close(fd);
    }
};

QTEST_GUILESS_MAIN(TestUnitKeptState)
#include "tst_unitkeptstate.moc"
