// The native host as a browser and the app meet it: frames on its stdin and
// stdout, the app's socket in a private runtime folder of the test.

#include "platform/linux/browser/MessageFrames.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace Qt::StringLiterals;
using MessageFrames::ByteOrder;
using Reader = MessageFrames::Reader;

namespace {

// A four-byte length in the machine's own byte order, then the body. On a little-endian machine
// "hello" becomes 05 00 00 00 and five letters. The body goes in unchecked, so that tests can also
// frame what the host must refuse.
QByteArray nativeFrame(const QByteArray &json)
{
    QByteArray header(4, Qt::Uninitialized);
    qToUnaligned(quint32(json.size()), header.data());
    return header + json;
}

// A length with no body behind it, for sizes that are false or too large to send for real.
QByteArray nativeHeader(quint32 size)
{
    QByteArray header(4, Qt::Uninitialized);
    qToUnaligned(size, header.data());
    return header;
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Compared byte for byte with what the host prints, so spacing and key order count: "connected"
// stands before "op", the sorted order in which QJsonObject writes its keys.
const QByteArray statusTrue = R"({"connected":true,"op":"status"})";
const QByteArray statusFalse = R"({"connected":false,"op":"status"})";

// Whatever arrives on one side, cut into message bodies; "garbage" ends it.
class Inbox {
public:
    explicit Inbox(ByteOrder order)
        : m_reader(order)
    {
    }
    void add(const QByteArray &bytes)
    {
        // A read can end inside a frame or hold several, so the bytes go to the reader first and
        // the loop then takes out what is complete. An unfinished rest waits in the reader for the
        // next call.
        m_reader.append(bytes);
        for (;;) {
            Reader::Next next = m_reader.next();
            if (std::holds_alternative<Reader::NeedMore>(next))
                return;
            if (std::holds_alternative<Reader::Garbage>(next)) {
                // The marker takes a place in the list, so a comparison with the expected bodies
                // fails visibly instead of missing the bad frame.
                m_bodies << "garbage";
                return;
            }
            m_bodies << std::get<Reader::Message>(next).json;
        }
    }
    // The live list, not a copy: the QTRY macros read it again while the event loop fills it.
    QList<QByteArray> &bodies() { return m_bodies; }

private:
    Reader m_reader;
    QList<QByteArray> m_bodies;
};

// The app's end, as plain as can be: every connection and what it sent.
class AppEnd {
public:
    explicit AppEnd(const QString &path)
        : m_path(path)
    {
    }
    bool listen()
    {
        QDir().mkpath(QFileInfo(m_path).path());
        // A socket file left at the path would make listen() fail on Unix.
        QLocalServer::removeServer(m_path);
        if (!m_server.listen(m_path))
            return false;
        // The handler keeps `this`, so the object must stay where it is once it listens. The
        // server is the context object, which ends the connection along with it.
        QObject::connect(&m_server, &QLocalServer::newConnection, &m_server, [this] {
            // One signal may stand for several waiting connections, hence the loop until null. The
            // server stays parent of the sockets, so the raw pointers hold as long as m_server
            // does.
            while (QLocalSocket *socket = m_server.nextPendingConnection()) {
                // Shared because the readyRead handler and the copies of Connection must see the
                // same inbox, also after the list has moved its elements.
                auto inbox = std::make_shared<Inbox>(ByteOrder::BigEndian);
                m_connections << Connection{socket, inbox};
                QObject::connect(socket, &QLocalSocket::readyRead, socket,
                                 [socket, inbox] { inbox->add(socket->readAll()); });
            }
        });
        return true;
    }
    // Ends listening but leaves existing connections open; a test that plays the app quitting must
    // disconnect those itself.
    void close() { m_server.close(); }

    struct Connection {
        QLocalSocket *socket;
        std::shared_ptr<Inbox> inbox;
        bool isOpen() const { return socket->state() == QLocalSocket::ConnectedState; }
        QList<QByteArray> &bodies() const { return inbox->bodies(); }
        void send(const QByteArray &bytes) const
        {
            socket->write(bytes);
            // Pushes the bytes out now instead of at the next turn of the event loop.
            socket->flush();
        }
    };
    QList<Connection> &connections() { return m_connections; }

private:
    QString m_path;
    QLocalServer m_server;
    QList<Connection> m_connections;
};

// The host as the browser runs it.
class Host {
public:
    Host(const QString &runtime, const QStringList &args, const QString &program = QStringLiteral(INKFENCE_HOST))
    {
        // Setting an environment replaces the inherited one whole, so it starts as a copy in which
        // just the runtime folder differs.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_RUNTIME_DIR"_s, runtime);
        m_process.setProcessEnvironment(env);
        // Connected before the start, so that the host's first output finds its reader in place.
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
                         [this] { m_stdout.add(m_process.readAllStandardOutput()); });
        m_process.start(program, args);
        m_process.waitForStarted(5000);
    }
    ~Host()
    {
        // The child is ended here, while both members still exist: output that comes during the
        // wait goes to m_stdout, which is declared after m_process and so destroyed before it.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    void write(const QByteArray &bytes) { m_process.write(bytes); }
    // Takes effect once pending writes are out, so bytes written just before still reach the host.
    void closeStdin() { m_process.closeWriteChannel(); }
    QList<QByteArray> &stdoutBodies() { return m_stdout.bodies(); }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    Inbox m_stdout{ByteOrder::Native};
};

} // namespace

class TestBrowserHost : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_runtime;
    // Lies under the folder that Host passes as XDG_RUNTIME_DIR. The host has to arrive at the
    // same path by itself, or the two never meet.
    QString socketPath() const { return m_runtime->filePath(u"app/com.quillstreak.inkfence/browser.sock"_s); }

private Q_SLOTS:
    void init()
    {
        // Runs before each test function and each data row; the assignment also deletes the
        // previous folder, so no socket carries over.
        m_runtime = std::make_unique<QTemporaryDir>();
        QFile::setPermissions(m_runtime->path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // Chromium passes the extension's origin as the first argument. Firefox passes the path of the
    // manifest and then the add-on's id, so there the second one is the caller.
    void helloNamesCallerAndBrowser_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("caller");
        QTest::newRow("Chromium") << QStringList{u"chrome-extension://jedalebggbnacmnnkbibmpcihecophem/"_s}
                                  << u"chrome-extension://jedalebggbnacmnnkbibmpcihecophem/"_s;
        QTest::newRow("Firefox") << QStringList{u"/usr/lib/mozilla/native-messaging-hosts/x.json"_s,
                                                u"inkfence@quillstreak.com"_s}
                                 << u"inkfence@quillstreak.com"_s;
        QTest::newRow("no arguments") << QStringList{} << QString();
    }
    void helloNamesCallerAndBrowser()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, caller);
        AppEnd app(socketPath());
        QVERIFY(app.listen());
        Host host(m_runtime->path(), args);
        QTRY_COMPARE_WITH_TIMEOUT(app.connections().size(), 1, 5000);
        QTRY_VERIFY(!app.connections().first().bodies().isEmpty());
        const QJsonObject hello = QJsonDocument::fromJson(app.connections().first().bodies().first()).object();
        QCOMPARE(hello.value(u"op"_s).toString(), u"hello"_s);
        // Started by this test, which is no browser: it says it cannot tell.
        QVERIFY(hello.value(u"browser"_s).isString());
        // toString() gives an empty string for a missing key too; the type check before it tells
        // an empty answer from none.
        QCOMPARE(hello.value(u"browser"_s).toString(), QString());
        QCOMPARE(hello.value(u"caller"_s).toString(), caller);
        QTRY_COMPARE(host.stdoutBodies(), QList<QByteArray>{statusTrue});
    }

    // The parent's program decides; a copy of the shell under a browser's
    // path stands in for the browser.
    void browserIsToldFromTheParent_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("browser");
        QTest::newRow("Chromium") << u"usr/lib/chromium/chromium"_s << u"org.chromium.Chromium"_s;
        QTest::newRow("Google Chrome") << u"opt/google/chrome/chrome"_s << u"com.google.Chrome"_s;
        QTest::newRow("Edge") << u"opt/microsoft/msedge/msedge"_s << u"com.microsoft.edgemac"_s;
        QTest::newRow("something else") << u"usr/bin/launcher"_s << QString();
    }
    // The copied shell runs the script after -c. "sh" fills $0, so "$@" begins with the host's
    // path, followed by the origin as its argument.
    void browserIsToldFromTheParent()
    {
        QFETCH(QString, program);
        QFETCH(QString, browser);
        QTemporaryDir root;
        const QString parent = root.filePath(program);
        QVERIFY(QDir().mkpath(QFileInfo(parent).path()));
        QVERIFY(QFile::copy(u"/bin/sh"_s, parent));
        QVERIFY(QFile::setPermissions(parent, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        AppEnd app(socketPath());
        QVERIFY(app.listen());
        // "; exit": the shell stays the host's parent instead of becoming it.
        Host host(m_runtime->path(), {u"-c"_s, u"\"$@\"; exit $?"_s, u"sh"_s, QStringLiteral(INKFENCE_HOST),
                                      u"chrome-extension://jedalebggbnacmnnkbibmpcihecophem/"_s},
                  parent);
        QTRY_COMPARE_WITH_TIMEOUT(app.connections().size(), 1, 5000);
        QTRY_VERIFY(!app.connections().first().bodies().isEmpty());
        const QJsonObject hello = QJsonDocument::fromJson(app.connections().first().bodies().first()).object();
        QCOMPARE(hello.value(u"browser"_s).toString(), browser);
    }

    void framesFromTheBrowser_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks"); // written one by one, with pauses
        QTest::addColumn<QList<QByteArray>>("relayed");
        QTest::addColumn<int>("exitCode"); // -1: keeps running

        const QByteArray ready = R"({"op":"ready","canRead":true})";
        // The three characters take 2, 3 and 4 bytes in UTF-8 but 4 UTF-16 units together, so a
        // length counted in characters would fall 5 short.
        const QByteArray wide = QStringLiteral(u"{\"op\":\"ready\",\"note\":\"é漢😀\"}").toUtf8();
        const QByteArray frame = nativeFrame(ready);
        QTest::newRow("one message") << QList<QByteArray>{frame} << QList<QByteArray>{ready} << -1;
        // The cuts fall inside the header (1 byte), at its end (3 more), and inside the body (10
        // bytes, then the rest).
        QTest::newRow("split across reads")
            << QList<QByteArray>{frame.left(1), frame.mid(1, 3), frame.mid(4, 10), frame.mid(14)}
            << QList<QByteArray>{ready} << -1;
        QTest::newRow("two in one read") << QList<QByteArray>{frame + nativeFrame(wide)}
                                         << QList<QByteArray>{ready, wide} << -1;
        QTest::newRow("bytes, not characters") << QList<QByteArray>{nativeFrame(wide)} << QList<QByteArray>{wide}
                                               << -1;
        QTest::newRow("zero length") << QList<QByteArray>{nativeHeader(0)} << QList<QByteArray>{} << 1;
        // Just five bytes of the body follow, so the host has to give up on the header alone,
        // without waiting for the rest.
        QTest::newRow("over the limit") << QList<QByteArray>{nativeHeader(MessageFrames::maxMessage + 1) + "{\"a\":"}
                                        << QList<QByteArray>{} << 1;
        // Read as a signed 32-bit number this is -1, which would pass a check against an upper
        // limit.
        QTest::newRow("four gigabytes announced") << QList<QByteArray>{nativeHeader(0xffffffffu)}
                                                  << QList<QByteArray>{} << 1;
        QTest::newRow("not JSON") << QList<QByteArray>{nativeFrame("hello")} << QList<QByteArray>{} << 1;
        // C0 AF is an overlong form of "/", which UTF-8 forbids.
        QTest::newRow("not UTF-8") << QList<QByteArray>{nativeFrame("{\"op\":\"\xc0\xaf\"}")} << QList<QByteArray>{}
                                   << 1;
        // Valid JSON, but not an object.
        QTest::newRow("a JSON string") << QList<QByteArray>{nativeFrame("\"ready\"")} << QList<QByteArray>{} << 1;
        // The good frame must still reach the app before the host exits with 1.
        QTest::newRow("a message, then garbage") << QList<QByteArray>{frame, nativeFrame("{]")}
                                                 << QList<QByteArray>{ready} << 1;
        // Six bytes are the header and two of the body; the empty chunk then closes stdin. A
        // cut-off frame counts as an ordinary end, hence exit code 0.
        QTest::newRow("stdin closed in the middle of a frame") << QList<QByteArray>{frame.left(6), QByteArray()}
                                                               << QList<QByteArray>{} << 0;
    }
    void framesFromTheBrowser()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<QByteArray>, relayed);
        QFETCH(int, exitCode);
        AppEnd app(socketPath());
        QVERIFY(app.listen());
        Host host(m_runtime->path(), {u"chrome-extension://jedalebggbnacmnnkbibmpcihecophem/"_s});
        // Until it says so, the host is not connected and drops messages.
        QTRY_COMPARE_WITH_TIMEOUT(host.stdoutBodies(), QList<QByteArray>{statusTrue}, 5000);
        for (const QByteArray &chunk : chunks) {
            if (chunk.isEmpty())
                host.closeStdin();
            else
                host.write(chunk);
            // Lets the event loop write the chunk and gives the host time to read it by itself;
            // without the pause, chunks could arrive joined.
            QTest::qWait(30);
        }
        // A copy, but it shares socket and inbox with the original, so later bodies show up in it.
        AppEnd::Connection line = app.connections().first();
        if (exitCode >= 0) {
            QTRY_COMPARE_WITH_TIMEOUT(host.process().state(), QProcess::NotRunning, 5000);
            // Checked before the exit code, which means nothing after a crash.
            QCOMPARE(host.process().exitStatus(), QProcess::NormalExit);
            QCOMPARE(host.process().exitCode(), exitCode);
            QTRY_VERIFY(!line.isOpen());
        } else {
            // The extra one is the hello that opens the line: two relayed messages make three
            // bodies.
            QTRY_COMPARE_WITH_TIMEOUT(line.bodies().size(), 1 + relayed.size(), 5000);
        }
        QCOMPARE(line.bodies().mid(1), relayed);
        if (exitCode < 0) {
            // The browser is done with it: it leaves quietly.
            host.closeStdin();
            QTRY_COMPARE_WITH_TIMEOUT(host.process().state(), QProcess::NotRunning, 5000);
            QCOMPARE(host.process().exitStatus(), QProcess::NormalExit);
            QCOMPARE(host.process().exitCode(), 0);
        }
    }

    // The length changes from big-endian on the socket to native order on stdout, while the bodies
    // must come through byte for byte.
    void framesFromTheApp()
    {
        AppEnd app(socketPath());
        QVERIFY(app.listen());
        Host host(m_runtime->path(), {u"chrome-extension://jedalebggbnacmnnkbibmpcihecophem/"_s});
        QTRY_COMPARE_WITH_TIMEOUT(host.stdoutBodies().size(), 1, 5000);
        const QByteArray scan = QStringLiteral(
            u"{\"op\":\"scan\",\"id\":1,\"domains\":[\"bücher.example\"],\"redirect\":\"http://x/b.html?site=\"}")
                                    .toUtf8();
        // The JSON around the padding takes 22 bytes, so the body ends 8 below the limit.
        const QByteArray big
            = compact({{u"op"_s, u"scan"_s}, {u"pad"_s, QString(MessageFrames::maxMessage - 30, u'x')}});
        QVERIFY(big.size() <= MessageFrames::maxMessage);
        // Split over two writes, and two at once.
        const QByteArray framed = *MessageFrames::frame(scan, ByteOrder::BigEndian);
        // Seven bytes: the header and three of the body.
        app.connections().first().send(framed.left(7));
        QTest::qWait(30);
        app.connections().first().send(framed.mid(7) + *MessageFrames::frame(big, ByteOrder::BigEndian));
        QTRY_COMPARE_WITH_TIMEOUT(host.stdoutBodies().size(), 3, 5000);
        QCOMPARE(host.stdoutBodies().at(1), scan);
        QCOMPARE(host.stdoutBodies().at(2), big);
    }

    // The app's line is dropped and taken up again; the browser's is kept.
    void garbageFromTheApp_data()
    {
        QTest::addColumn<QByteArray>("garbage");
        // The sizes are given because the literals contain zero bytes, at which a plain C string
        // would end. Here the length is 3 and the body "abc".
        QTest::newRow("not JSON") << QByteArray("\0\0\0\3abc", 7);
        QTest::newRow("zero length") << QByteArray(4, '\0');
        // 0x00100001 is 1048577, one byte more than 1 MiB.
        QTest::newRow("over the limit") << QByteArray("\x00\x10\x00\x01", 4);
        // Meant as 2, but read as big-endian it is 0x02000000, or 33554432.
        QTest::newRow("little-endian length") << QByteArray("\x02\0\0\0{}", 6);
    }
    void garbageFromTheApp()
    {
        QFETCH(QByteArray, garbage);
        AppEnd app(socketPath());
        QVERIFY(app.listen());
        Host host(m_runtime->path(), {u"chrome-extension://jedalebggbnacmnnkbibmpcihecophem/"_s});
        QTRY_COMPARE_WITH_TIMEOUT(host.stdoutBodies(), QList<QByteArray>{statusTrue}, 5000);
        app.connections().first().send(garbage);
        QTRY_VERIFY_WITH_TIMEOUT(!app.connections().first().isOpen(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(app.connections().size(), 2, 5000);
        // The parentheses keep the commas within the braces from splitting the macro's arguments.
        QTRY_COMPARE(host.stdoutBodies(), (QList<QByteArray>{statusTrue, statusFalse, statusTrue}));
        QCOMPARE(host.process().state(), QProcess::Running);
        QTRY_VERIFY(!app.connections().at(1).bodies().isEmpty());
        QVERIFY(app.connections().at(1).bodies().first().contains("\"hello\""));
    }

    void withoutTheAppItSaysSoAndKeepsTrying()
    {
        Host host(m_runtime->path(), {u"chrome-extension://jedalebggbnacmnnkbibmpcihecophem/"_s});
        QTRY_COMPARE_WITH_TIMEOUT(host.stdoutBodies(), QList<QByteArray>{statusFalse}, 5000);
        // What the extension says meanwhile has nowhere to go.
        host.write(nativeFrame(R"({"op":"ready","canRead":true})"));

        AppEnd app(socketPath());
        QVERIFY(app.listen());
        // The host is not told that the app is there; the wait has to cover its next attempt.
        QTRY_COMPARE_WITH_TIMEOUT(app.connections().size(), 1, 8000);
        QTRY_COMPARE(host.stdoutBodies(), (QList<QByteArray>{statusFalse, statusTrue}));
        QTRY_COMPARE(app.connections().first().bodies().size(), 1);
        // Time for a held-back "ready" to show up as a second body, if the host had kept it.
        QTest::qWait(100);
        QCOMPARE(app.connections().first().bodies().size(), 1); // the hello only

        // The app quits: the host says so and waits for the next one.
        app.connections().first().socket->disconnectFromServer();
        app.close();
        QTRY_COMPARE_WITH_TIMEOUT(host.stdoutBodies().size(), 3, 5000);
        QCOMPARE(host.stdoutBodies().last(), statusFalse);
        // A new server on the same path, as after a restart of the app; the same host process has
        // to find it.
        AppEnd next(socketPath());
        QVERIFY(next.listen());
        QTRY_COMPARE_WITH_TIMEOUT(next.connections().size(), 1, 8000);
        QTRY_COMPARE(host.stdoutBodies().last(), statusTrue);
    }
};

// Gives the tests a QCoreApplication, so sockets and processes have an event loop and no display
// is needed.
QTEST_GUILESS_MAIN(TestBrowserHost)
#include "tst_browserhost.moc"
