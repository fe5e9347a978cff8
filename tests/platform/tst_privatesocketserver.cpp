#include "platform/linux/PrivateSocketServer.h"

#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int firstWordMs = 300;
constexpr int relistenMs = 200;

// Connections of the test, kept open until it drops them.
struct Clients {
    std::vector<std::unique_ptr<QLocalSocket>> sockets;
    // Connects `n` times; how many got through.
    int connect(const QString &path, int n)
    {
        int made = 0;
        for (int i = 0; i < n; ++i) {
            auto socket = std::make_unique<QLocalSocket>();
            socket->connectToServer(path);
            if (socket->waitForConnected(1000))
                ++made;
            sockets.push_back(std::move(socket));
        }
        return made;
    }
};

// Lowers this process's descriptor limit while it lives.
struct DescriptorLimit {
    explicit DescriptorLimit(rlim_t soft)
    {
        getrlimit(RLIMIT_NOFILE, &saved);
        rlimit lower = saved;
        lower.rlim_cur = soft;
        setrlimit(RLIMIT_NOFILE, &lower);
    }
    ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &saved); }
    rlimit saved{};
};

int openDescriptors()
{
    int open = 0;
    for (int fd = 0; fd < 4096; ++fd)
        open += ::fcntl(fd, F_GETFD) != -1 ? 1 : 0;
    return open;
}

} // namespace

// The sockets the browsers' hosts and a second Inkfence reach: they stay up
// whatever a process of the user throws at them.
class TestPrivateSocketServer : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PrivateSocketServer> m_server;
    QString path() const { return m_dir->filePath(u"s.sock"_s); }

    // Whether a new connection is taken and kept, as a caller keeps one
    // that said hello.
    bool answers()
    {
        QPointer<QLocalSocket> taken;
        const auto keeping = connect(m_server.get(), &PrivateSocketServer::connected, this,
                                     [&taken](QLocalSocket *socket) { taken = socket; });
        QLocalSocket socket;
        socket.connectToServer(path());
        const bool connected = socket.waitForConnected(1000) && QTest::qWaitFor([&] { return taken; }, 2000);
        disconnect(keeping);
        if (!connected)
            return false;
        PrivateSocketServer::keep(taken);
        QTest::qWait(firstWordMs * 2);
        return socket.state() == QLocalSocket::ConnectedState;
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<PrivateSocketServer>(PrivateSocketServer::Options{8, firstWordMs, relistenMs});
        connect(m_server.get(), &PrivateSocketServer::connected, this, [](QLocalSocket *socket, qint64 peer) {
            QCOMPARE(peer, qint64(getpid()));
            // As the callers do: a connection that ends goes.
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        });
        QVERIFY(m_server->listen(path()));
    }
    void cleanup()
    {
        m_server.reset();
        m_dir.reset();
    }

    void aSilentConnectionIsClosed()
    {
        QLocalSocket socket;
        socket.connectToServer(path());
        QVERIFY(socket.waitForConnected(1000));
        QTRY_COMPARE_WITH_TIMEOUT(m_server->connections(), 1, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QLocalSocket::UnconnectedState, firstWordMs * 10);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->connections(), 0, 2000);
        QVERIFY(answers());
    }

    void connectionsBeyondTheCapAreClosed()
    {
        Clients clients;
        clients.connect(path(), 20);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->connections(), 8, 2000);
        QTest::qWait(100);
        QCOMPARE(m_server->connections(), 8);
        // Once they are closed for their silence, there is room again.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->connections(), 0, firstWordMs * 10);
        QVERIFY(answers());
    }

    // Qt shuts a server whose accept fails for want of descriptors, and
    // removes its socket file: it listens again once there are some.
    void outOfDescriptorsItListensAgain()
    {
        Clients clients;
        {
            DescriptorLimit limit(rlim_t(openDescriptors() + 10));
            clients.connect(path(), 30);
            QTest::qWait(200);
        }
        clients.sockets.clear();
        QTRY_VERIFY_WITH_TIMEOUT(m_server->isListening(), relistenMs * 20);
        QVERIFY(QFile::exists(path()));
        QVERIFY(answers());
    }

    void aRemovedSocketFileIsMadeAgain()
    {
        QVERIFY(QFile::remove(path()));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path()), relistenMs * 20);
        QVERIFY(answers());
    }
};

QTEST_GUILESS_MAIN(TestPrivateSocketServer)
#include "tst_privatesocketserver.moc"
