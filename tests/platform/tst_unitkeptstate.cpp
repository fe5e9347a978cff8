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
// own, as the manager keeps it: each file sent with FDSTORE=1 is kept under
// its name (names need not differ), none past the unit's
// FileDescriptorStoreMax=2, which the manager refuses without a word;
// FDSTOREREMOVE=1 drops every file of a name.
class StandInStore {
public:
    explicit StandInStore(const QString &path)
        : m_path(QFile::encodeName(path))
    {
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, m_path.constData(), size_t(m_path.size()));
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
    }
    ~StandInStore()
    {
        for (const auto &stored : std::as_const(m_stored))
            ::close(stored.second);
        ::close(m_fd);
    }
    QByteArray socket() const { return m_path; }

    // Takes every message sent so far but the last `lost`: those of a
    // process killed before it sent them.
    void receive(int lost = 0)
    {
        struct Message {
            QMap<QByteArray, QByteArray> fields;
            int fd = -1;
        };
        QList<Message> messages;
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
                break;
            Message m;
            if (cmsghdr *rights = CMSG_FIRSTHDR(&message); rights && rights->cmsg_type == SCM_RIGHTS)
                std::memcpy(&m.fd, CMSG_DATA(rights), sizeof(int));
            for (const QByteArray &line : QByteArray(text).split('\n')) {
                const qsizetype equals = line.indexOf('=');
                if (equals > 0)
                    m.fields.insert(line.left(equals), line.mid(equals + 1));
            }
            messages << m;
        }
        for (qsizetype i = 0; i < messages.size(); ++i) {
            const Message &m = messages.at(i);
            const QByteArray name = m.fields.value("FDNAME");
            if (i < messages.size() - lost && m.fields.value("FDSTORE") == "1" && m.fd >= 0
                && m_stored.size() < max) {
                m_stored.append({name, m.fd});
                continue;
            }
            if (i < messages.size() - lost && m.fields.value("FDSTOREREMOVE") == "1") {
                for (qsizetype j = m_stored.size() - 1; j >= 0; --j) {
                    if (m_stored.at(j).first == name)
                        ::close(m_stored.takeAt(j).second);
                }
            }
            if (m.fd >= 0)
                ::close(m.fd);
        }
    }
    QStringList names() const
    {
        QStringList names;
        for (const auto &stored : m_stored)
            names << QString::fromLatin1(stored.first);
        return names;
    }
    // What a restarted unit is handed: its own copies of the stored files.
    // The manager keeps no order; `reversed` hands them over the other way.
    std::vector<int> handedOver(bool reversed = false) const
    {
        std::vector<int> fds;
        for (const auto &stored : m_stored)
            fds.push_back(::fcntl(stored.second, F_DUPFD_CLOEXEC, 3));
        if (reversed)
            std::reverse(fds.begin(), fds.end());
        return fds;
    }

private:
    static constexpr qsizetype max = 2;
    QByteArray m_path;
    int m_fd = -1;
    QList<QPair<QByteArray, int>> m_stored;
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
        StandInStore store(dir.filePath(u"notify"_s));
        const QString today = dir.filePath(u"today.json"_s), counts = dir.filePath(u"counts.json"_s),
                      asked = dir.filePath(u"browsers.json"_s), other = dir.filePath(u"other.json"_s);
        {
            UnitKeptState kept(store.socket(), {});
            kept.kept(today, "rules 1"_ba);
            kept.kept(today, "rules 2"_ba);
            kept.kept(counts, "120 words"_ba);
            kept.kept(asked, "asked"_ba);
            kept.kept(asked, std::nullopt);
            store.receive(storeRemoves ? 0 : 1);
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

    // Killed between storing a file and removing the one before it, then
    // restarted, written once and killed again: the store, which holds two
    // files, still has the newest.
    void theNewestOutlastsASecondKill()
    {
        QTemporaryDir dir;
        StandInStore store(dir.filePath(u"notify"_s));
        const QString today = dir.filePath(u"today.json"_s);
        {
            UnitKeptState kept(store.socket(), {});
            kept.kept(today, "rules 1"_ba);
            kept.kept(today, "rules 2"_ba);
            store.receive(1);
        }
        QCOMPARE(store.names().size(), 2);
        {
            UnitKeptState restarted(store.socket(), store.handedOver());
            restarted.kept(today, "rules 3"_ba);
            store.receive();
        }
        put(today, "loosened");
        UnitKeptState again(store.socket(), store.handedOver());
        again.restore();
        QCOMPARE(contentOf(today), "rules 3"_ba);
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
