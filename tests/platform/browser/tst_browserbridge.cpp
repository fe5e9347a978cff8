/*
 * Runs a real BrowserBridge on a socket in a temporary folder and talks to it through fake hosts
 * in this same process. A host says hello with its browser, then ready with what it may read; the
 * bridge turns that into a link, and a scan sent over the link comes back through a callback.
 * init() and cleanup() give each row its own bridge and folder. Both sides share one event loop,
 * so results are mostly awaited with QTRY macros. The failure tests check how a link ends, and
 * that other connections outlive it.
 */
#include "FakeBrowserHost.h"

#include "platform/linux/browser/BrowserBridge.h"
#include "platform/linux/browser/MessageFrames.h"
#include "platform/linux/workspace/ProcFs.h"

#include <QFile>
#include <QJsonArray>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <vector>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using Link = BrowserExtensions::Link;
using Scan = BrowserExtensions::Scan;
using Outcome = Scan::Outcome;

Q_DECLARE_METATYPE(Outcome)

namespace {

const QString chromium = u"org.chromium.Chromium"_s;
const QString chrome = u"com.google.Chrome"_s;
// Short, so that the unanswered rows finish quickly. Several tests wait just half of it, which
// proves that a scan failed for its own reason and not because time ran out.
constexpr int scanTimeoutMs = 250;
constexpr int helloTimeoutMs = 500;

// Collects the answer of one scan.
struct Answer {
    // Empty until the callback runs, so tests can wait on it as a condition.
    std::optional<Scan> scan;
    int calls = 0;
    // The callback holds a pointer to this Answer, which therefore has to outlive the scan. Tests
    // keep it on the stack and wait for the answer before they return. Counting the calls shows up
    // a second answer, which the stored scan alone would hide.
    std::function<void(Scan)> done()
    {
        return [this](Scan s) {
            scan = s;
            ++calls;
        };
    }
};

} // namespace

class TestBrowserBridge : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after the folder so that it is destroyed first, while the folder holding its socket
    // still exists; cleanup() keeps the same order.
    std::unique_ptr<BrowserBridge> m_bridge;

    QString path() const { return m_bridge->socketPath(); }

    // A host of `browser` whose extension has said it may read tabs, in a
    // profile of its own (every host of a test has the same parent, which
    // stands for the browser's main process).
    std::unique_ptr<FakeBrowserHost> linked(const QString &browser, const QString &profile = {})
    {
        auto host = std::make_unique<FakeBrowserHost>(path());
        host->hello(browser);
        host->ready(true, true, profile.isEmpty() ? browser : profile);
        // On failure the QTRY macro executes a bare return, which wouldn't compile in a function
        // with a result. The lambda takes that return: the failure is recorded and the host is
        // still handed back. Waiting here means callers can scan straight away.
        [&] { QTRY_COMPARE_WITH_TIMEOUT(m_bridge->link(browser), Link::Reading, 3000); }();
        return host;
    }
    // The newest link of that browser's profile; 0 for none.
    quint64 linkOf(const QString &browser, const QString &profile = {}) const
    {
        // The loop doesn't stop at the first match, so the last one in the list wins. 0 stays when
        // nothing matches, and the scan tests pass it on as a link that doesn't exist.
        quint64 found = 0;
        for (const BrowserExtensions::Profile &p : m_bridge->profiles()) {
            if (p.browserId == browser && p.profile == (profile.isEmpty() ? browser : profile))
                found = p.link;
        }
        return found;
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // The socket folder lies inside the temporary one, so no row can meet a socket from
        // another row or from a running app.
        m_bridge = std::make_unique<BrowserBridge>(BrowserBridge::Options{
            m_dir->filePath(u"app/com.quillstreak.inkfence"_s), {}, m_dir->filePath(u"help"_s), scanTimeoutMs,
            u"/proc"_s, helloTimeoutMs});
        QVERIFY(m_bridge->listen());
    }
    void cleanup()
    {
        m_bridge.reset();
        m_dir.reset();
    }

    void socketIsPrivate()
    {
        struct stat st {};
        QCOMPARE(stat(QFile::encodeName(m_dir->filePath(u"app/com.quillstreak.inkfence"_s)).constData(), &st), 0);
        // Mode 0700 keeps other users out at the folder, before they reach the socket itself.
        QCOMPARE(st.st_mode & 0777, 0700u);
        QCOMPARE(path(), m_dir->filePath(u"app/com.quillstreak.inkfence/browser.sock"_s));
        // A socket left by a crash does not stop the next start.
        const QByteArray socketPath = QFile::encodeName(path());
        // The path was copied first because path() reads it from the bridge. The bridge must also
        // remove its socket file on the way out, or the bind below fails with the address in use.
        m_bridge.reset();
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        qstrncpy(addr.sun_path, socketPath.constData(), sizeof addr.sun_path);
        QCOMPARE(bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        // Closing a bound Unix socket doesn't delete its file, so this leaves what a crashed
        // process would: a file with nobody listening.
        close(fd);
        QVERIFY(QFile::exists(QFile::decodeName(socketPath)));
        m_bridge = std::make_unique<BrowserBridge>(
            BrowserBridge::Options{m_dir->filePath(u"app/com.quillstreak.inkfence"_s), {}, {}, scanTimeoutMs});
        QVERIFY(m_bridge->listen());
        // The host is dropped at once; the check is the wait inside linked().
        linked(chromium);
    }

    void linkFollowsWhatTheHostSays_data()
    {
        QTest::addColumn<QList<QJsonObject>>("messages");
        QTest::addColumn<Link>("link");
        // Most rows are built from these two messages. Reading takes both, in this order, with
        // both permissions given.
        const QJsonObject hello{{u"op"_s, u"hello"_s}, {u"browser"_s, chromium}};
        const QJsonObject readable{{u"op"_s, u"ready"_s}, {u"canRead"_s, true}, {u"privateWindows"_s, true}};
        QTest::newRow("nothing said") << QList<QJsonObject>{} << Link::None;
        QTest::newRow("hello only") << QList<QJsonObject>{hello} << Link::None;
        QTest::newRow("may read") << QList<QJsonObject>{hello, readable} << Link::Reading;
        QTest::newRow("may not read") << QList<QJsonObject>{hello, {{u"op"_s, u"ready"_s}, {u"canRead"_s, false}}}
                                      << Link::CannotRead;
        QTest::newRow("kept out of private windows")
            << QList<QJsonObject>{hello, {{u"op"_s, u"ready"_s}, {u"canRead"_s, true}, {u"privateWindows"_s, false}}}
            << Link::CannotRead;
        // A missing privateWindows counts as no, the same as the row above: permission has to be
        // stated.
        QTest::newRow("silent about private windows")
            << QList<QJsonObject>{hello, {{u"op"_s, u"ready"_s}, {u"canRead"_s, true}}} << Link::CannotRead;
        QTest::newRow("said it could, then that it cannot")
            << QList<QJsonObject>{hello, readable, {{u"op"_s, u"ready"_s}, {u"canRead"_s, false}}}
            << Link::CannotRead;
        QTest::newRow("a host that cannot tell its browser")
            << QList<QJsonObject>{{{u"op"_s, u"hello"_s}, {u"browser"_s, u""_s}}, readable}
            << Link::None;
        // The same two messages as in "may read", but the order alone costs the host its link.
        QTest::newRow("ready before hello") << QList<QJsonObject>{readable, hello} << Link::None;
        QTest::newRow("later kinds of message do no harm")
            << QList<QJsonObject>{hello, readable, {{u"op"_s, u"news"_s}}}
            << Link::Reading;
    }
    void linkFollowsWhatTheHostSays()
    {
        QFETCH(QList<QJsonObject>, messages);
        QFETCH(Link, link);
        FakeBrowserHost host(path());
        QVERIFY(host.isConnected());
        for (const QJsonObject &message : messages)
            host.send(message);
        // A marker that the bridge has read everything before it: a second
        // host's link shows up after.
        auto marker = linked(chrome);
        QCOMPARE(m_bridge->link(chromium), link);
    }

    void linkChangesAreTold()
    {
        QSignalSpy changed(m_bridge.get(), &BrowserExtensions::linkChanged);
        {
            auto host = linked(chromium);
            // Hello and ready together make one change, because hello alone doesn't alter the
            // link.
            QCOMPARE(changed.count(), 1);
            host->ready(false);
            QTRY_COMPARE(changed.count(), 2);
            QCOMPARE(m_bridge->link(chromium), Link::CannotRead);
        }
        // Leaving the block destroyed the host, and its closed connection is the third change.
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 3, 3000);
        QCOMPARE(m_bridge->link(chromium), Link::None);
        for (const QList<QVariant> &args : changed)
            QCOMPARE(args.first().toString(), chromium);
    }

    void scanAnswers_data()
    {
        // An empty object means that the host stays silent and the scan has to time out. The other
        // rows are sent with op and id added, so just the remaining fields vary.
        QTest::addColumn<QJsonObject>("reply"); // empty: no reply
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<int>("count");
        QTest::newRow("count") << QJsonObject{{u"count"_s, 3}} << Outcome::Redirected << 3;
        QTest::newRow("none") << QJsonObject{{u"count"_s, 0}} << Outcome::Redirected << 0;
        QTest::newRow("cannot read") << QJsonObject{{u"error"_s, u"cannot-read"_s}} << Outcome::CannotRead << 0;
        QTest::newRow("failed") << QJsonObject{{u"error"_s, u"failed"_s}} << Outcome::Failed << 0;
        // The refusal outweighs the count: 2 is discarded, and the link itself drops to CannotRead
        // as well.
        QTest::newRow("private windows shut since")
            << QJsonObject{{u"count"_s, 2}, {u"privateWindows"_s, false}} << Outcome::CannotRead << 0;
        QTest::newRow("private windows open") << QJsonObject{{u"count"_s, 2}, {u"privateWindows"_s, true}}
                                              << Outcome::Redirected << 2;
        QTest::newRow("negative") << QJsonObject{{u"count"_s, -1}} << Outcome::Failed << 0;
        // A count has to be a whole number, zero or more, of sensible size. 2.5 isn't rounded and
        // the text "3" isn't converted; both fail the scan.
        QTest::newRow("fraction") << QJsonObject{{u"count"_s, 2.5}} << Outcome::Failed << 0;
        QTest::newRow("text") << QJsonObject{{u"count"_s, u"3"_s}} << Outcome::Failed << 0;
        QTest::newRow("huge") << QJsonObject{{u"count"_s, 1e12}} << Outcome::Failed << 0;
        QTest::newRow("no count") << QJsonObject{{u"op"_s, u"scanned"_s}} << Outcome::Failed << 0;
        QTest::newRow("no answer") << QJsonObject{} << Outcome::Failed << 0;
    }
    void scanAnswers()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(Outcome, outcome);
        QFETCH(int, count);
        auto host = linked(chromium);
        Answer answer;
        m_bridge->scan(linkOf(chromium), {u"example.com"_s, u"news.example.org"_s}, u"http://x/blocked.html?words=1&site="_s,
                       answer.done());
        // The callback must not run inside scan(), so a caller can finish its own bookkeeping
        // first.
        QCOMPARE(answer.calls, 0);
        const std::optional<QJsonObject> request = host->next();
        QVERIFY(request);
        QCOMPARE(request->value(u"op"_s).toString(), u"scan"_s);
        QCOMPARE(request->value(u"domains"_s).toArray(), (QJsonArray{u"example.com"_s, u"news.example.org"_s}));
        QCOMPARE(request->value(u"redirect"_s).toString(), u"http://x/blocked.html?words=1&site="_s);
        if (!reply.isEmpty()) {
            reply.insert(u"op"_s, u"scanned"_s);
            // The id from the request ties the reply to its scan; without it the bridge couldn't
            // match the two.
            reply.insert(u"id"_s, request->value(u"id"_s));
            host->send(reply);
        }
        QTRY_VERIFY_WITH_TIMEOUT(answer.scan, 3000);
        QCOMPARE(*answer.scan, (Scan{outcome, count}));
        // Waits 350 ms, past the 250 ms limit, so a timer left running after the reply would show
        // up as a second call.
        QTest::qWait(scanTimeoutMs + 100); // the timeout does not answer a second time
        QCOMPARE(answer.calls, 1);
        // A connection survives an answer that makes no sense.
        QCOMPARE(m_bridge->link(chromium), outcome == Outcome::CannotRead ? Link::CannotRead : Link::Reading);
    }

    void answerToAnotherScanIsNotThisOne()
    {
        auto host = linked(chromium);
        Answer answer;
        m_bridge->scan(linkOf(chromium), {u"a.test"_s}, u"r="_s, answer.done());
        const std::optional<QJsonObject> request = host->next();
        QVERIFY(request);
        // The id is one too high, so the count of 5 belongs to no scan that was asked for. The
        // real scan must still end, and as Failed, not with that count.
        host->send({{u"op"_s, u"scanned"_s}, {u"id"_s, request->value(u"id"_s).toInt() + 1}, {u"count"_s, 5}});
        QTRY_VERIFY_WITH_TIMEOUT(answer.scan, 3000);
        QCOMPARE(answer.scan->outcome, Outcome::Failed);
    }

    void scanWithoutAReadingExtension_data()
    {
        QTest::addColumn<bool>("connect");
        QTest::addColumn<bool>("canRead");
        QTest::addColumn<Outcome>("outcome");
        // No host exists in this row, so linkOf() returns 0 and the scan is made on that.
        QTest::newRow("no host") << false << false << Outcome::NotConnected;
        QTest::newRow("may not read") << true << false << Outcome::CannotRead;
    }
    void scanWithoutAReadingExtension()
    {
        QFETCH(bool, connect);
        QFETCH(bool, canRead);
        QFETCH(Outcome, outcome);
        std::unique_ptr<FakeBrowserHost> host;
        if (connect) {
            host = std::make_unique<FakeBrowserHost>(path());
            host->hello(chromium);
            host->ready(canRead, true, chromium);
            // The data has no row with a host that may read, so a connected one is expected to
            // settle on CannotRead.
            QTRY_COMPARE(m_bridge->link(chromium), Link::CannotRead);
        }
        Answer answer;
        m_bridge->scan(linkOf(chromium), {u"a.test"_s}, u"r="_s, answer.done());
        QCOMPARE(answer.calls, 0); // never before scan() returns
        QTRY_COMPARE(answer.calls, 1);
        QCOMPARE(answer.scan->outcome, outcome);
        if (host)
            QVERIFY(!host->next(300)); // nothing was sent
    }

    // The wait for an answer is bounded and never holds the event loop.
    void unansweredScanFailsWhileTheLoopRuns()
    {
        auto host = linked(chromium);
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        // In 250 ms a 20 ms timer can fire about 12 times. Asking for 5 leaves slack for a busy
        // machine, yet fails if the wait blocks the loop.
        ticker.start(20);
        Answer answer;
        m_bridge->scan(linkOf(chromium), {u"a.test"_s}, u"r="_s, answer.done());
        QVERIFY(host->next());
        QTRY_VERIFY_WITH_TIMEOUT(answer.scan, scanTimeoutMs * 10);
        QCOMPARE(answer.scan->outcome, Outcome::Failed);
        QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
    }

    void hostThatGoesAwayFailsItsScans()
    {
        auto host = linked(chromium);
        QSignalSpy changed(m_bridge.get(), &BrowserExtensions::linkChanged);
        Answer first, second;
        m_bridge->scan(linkOf(chromium), {u"a.test"_s}, u"r="_s, first.done());
        // Two scans are open on one link, so losing the host has to fail the whole set and not
        // just the latest.
        m_bridge->scan(linkOf(chromium), {u"b.test"_s}, u"r="_s, second.done());
        QVERIFY(host->next());
        host.reset();
        // 125 ms is half the scan limit, so the failures must come from the closed connection and
        // not from the timer.
        QTRY_VERIFY_WITH_TIMEOUT(first.scan && second.scan, scanTimeoutMs / 2);
        QCOMPARE(first.scan->outcome, Outcome::Failed);
        QCOMPARE(second.scan->outcome, Outcome::Failed);
        QCOMPARE(m_bridge->link(chromium), Link::None);
        // The link is reported lost once, however many scans it takes down.
        QCOMPARE(changed.count(), 1);
    }

    void garbageDropsThatConnectionOnly_data()
    {
        QTest::addColumn<QByteArray>("garbage");
        // Each frame is a four-byte big-endian length and then the body, here 4 and "oops". The
        // sizes are passed explicitly because the leading zero bytes would otherwise end the
        // string at once.
        QTest::newRow("not JSON") << QByteArray("\0\0\0\4oops", 8);
        QTest::newRow("zero length") << QByteArray(4, '\0');
        // The length reads 0x00100001, or 1048577, but one byte of body follows. The connection
        // has to close on the length alone, without waiting for the rest.
        QTest::newRow("over the limit") << QByteArray("\x00\x10\x00\x01{", 5);
        QTest::newRow("not UTF-8") << QByteArray("\0\0\0\x0c{\"op\":\"\xff\xfe\"}", 16);
        // Well-formed JSON isn't enough: the message has to be an object.
        QTest::newRow("a JSON array") << QByteArray("\0\0\0\2[]", 6);
    }
    void garbageDropsThatConnectionOnly()
    {
        QFETCH(QByteArray, garbage);
        auto bad = linked(chromium);
        auto good = linked(chrome);
        Answer pending;
        // Leaves a scan open on the connection about to break, to show that it fails promptly
        // instead of waiting for its timeout.
        m_bridge->scan(linkOf(chromium), {u"a.test"_s}, u"r="_s, pending.done());
        QVERIFY(bad->next());
        bad->sendRaw(garbage);
        QVERIFY(bad->waitForClose());
        QTRY_VERIFY_WITH_TIMEOUT(pending.scan, scanTimeoutMs / 2);
        QCOMPARE(pending.scan->outcome, Outcome::Failed);
        QCOMPARE(m_bridge->link(chromium), Link::None);

        QCOMPARE(m_bridge->link(chrome), Link::Reading);
        // A full scan on the other link shows that it still carries messages, which the link state
        // alone wouldn't prove.
        Answer answer;
        m_bridge->scan(linkOf(chrome), {u"a.test"_s}, u"r="_s, answer.done());
        const std::optional<QJsonObject> request = good->next();
        QVERIFY(request);
        good->send({{u"op"_s, u"scanned"_s}, {u"id"_s, request->value(u"id"_s)}, {u"count"_s, 2}});
        QTRY_VERIFY(answer.scan);
        QCOMPARE(*answer.scan, (Scan{Outcome::Redirected, 2}));
    }

    // Silent connections would hold the app's descriptors for good: one that
    // says no hello is closed, and hosts that do still link.
    void aHostThatSaysNothingIsClosed()
    {
        // The vector keeps the hosts alive, so a close seen below was made by the bridge and not
        // by a destructor here.
        std::vector<std::unique_ptr<FakeBrowserHost>> silent;
        for (int i = 0; i < 100; ++i) {
            silent.push_back(std::make_unique<FakeBrowserHost>(path()));
            QTest::qWait(1); // the bridge takes each, as it would a browser's
        }
        for (const auto &host : silent)
            QVERIFY(host->waitForClose());
        linked(chromium);
    }

    void firstMessageMustBeAHello()
    {
        FakeBrowserHost host(path());
        // The content would be acceptable after a hello; coming first, it ends the connection.
        host.send({{u"op"_s, u"ready"_s}, {u"canRead"_s, true}, {u"privateWindows"_s, true}});
        QVERIFY(host.waitForClose());
        FakeBrowserHost nameless(path());
        // The browser must be a string. The number 7 isn't turned into text, and the connection is
        // closed.
        nameless.send({{u"op"_s, u"hello"_s}, {u"browser"_s, 7}});
        QVERIFY(nameless.waitForClose());
    }

    void newerHostOfAProfileReplacesTheOlder()
    {
        auto older = linked(chromium);
        auto newer = std::make_unique<FakeBrowserHost>(path());
        newer->hello(chromium);
        // Browser and profile both match the older host's, and that pair is what makes this a
        // replacement. A different profile name would give a second link.
        newer->ready(true, true, chromium);
        QVERIFY(older->waitForClose());
        QTRY_COMPARE(m_bridge->link(chromium), Link::Reading);
        QCOMPARE(m_bridge->profiles().size(), 1);
        Answer answer;
        // linkOf() is called again here because the newer host has a link of its own; the reply
        // below proves that the scan reaches it.
        m_bridge->scan(linkOf(chromium), {u"a.test"_s}, u"r="_s, answer.done());
        const std::optional<QJsonObject> request = newer->next();
        QVERIFY(request);
        newer->send({{u"op"_s, u"scanned"_s}, {u"id"_s, request->value(u"id"_s)}, {u"count"_s, 1}});
        QTRY_VERIFY(answer.scan);
        QCOMPARE(*answer.scan, (Scan{Outcome::Redirected, 1}));
    }

    // Each profile of a browser is a link of its own: neither replaces the
    // other, and each is scanned apart.
    void profilesOfOneBrowserAreLinkedApart()
    {
        auto first = linked(chromium, u"one"_s);
        auto second = linked(chromium, u"two"_s);
        // A repeated ready updates the profile in place: the window count becomes 3 and the list
        // stays at two entries.
        second->ready(true, true, u"two"_s, 3);
        QTRY_COMPARE(m_bridge->profiles().size(), 2);
        QTRY_COMPARE(m_bridge->profiles().at(1).windows, 3);
        // The fake hosts live in the test process, so the parent the bridge finds for them is the
        // test's own parent.
        const auto parent = ProcFs::stat(u"/proc"_s, getppid());
        QVERIFY(parent);
        for (const BrowserExtensions::Profile &p : m_bridge->profiles()) {
            QCOMPARE(p.browserId, chromium);
            QCOMPARE(p.pid, qint64(getppid()));
            // The start time goes with the pid because the system reuses pids; the pair identifies
            // one process.
            QCOMPARE(p.startTime, parent->startTime);
            QCOMPARE(p.state, Link::Reading);
        }
        Answer answer;
        m_bridge->scan(linkOf(chromium, u"two"_s), {u"a.test"_s}, u"r="_s, answer.done());
        const std::optional<QJsonObject> request = second->next();
        QVERIFY(request);
        // The 200 ms of listening must stay below the 250 ms scan limit, or the reply that follows
        // would come too late.
        QVERIFY(!first->next(200));
        second->send({{u"op"_s, u"scanned"_s}, {u"id"_s, request->value(u"id"_s)}, {u"count"_s, 1}, {u"windows"_s, 2}});
        QTRY_VERIFY(answer.scan);
        // The third value is the window count from the reply, 2, not the 3 announced earlier by
        // ready.
        QCOMPARE(*answer.scan, (Scan{Outcome::Redirected, 1, 2}));
        QCOMPARE(first->isConnected(), true);
    }

    // Any process of the user can reach the socket and name a browser's
    // main process; only the process that really started the host counts.
    void aMainProcessThatIsNotTheHostsParentVouchesForNothing_data()
    {
        QTest::addColumn<QJsonValue>("process");
        const auto parent = ProcFs::stat(u"/proc"_s, getppid());
        const double start = parent ? double(parent->startTime) : 0;
        // Each row spoils the claim in its own way: a wrong pid, the right pid with its start time
        // off by one, and the host's own pid.
        QTest::newRow("another process") << QJsonValue(QJsonObject{{u"pid"_s, 1}, {u"startTime"_s, start}});
        QTest::newRow("the parent with another start time")
            << QJsonValue(QJsonObject{{u"pid"_s, qint64(getppid())}, {u"startTime"_s, start + 1}});
        QTest::newRow("itself") << QJsonValue(QJsonObject{{u"pid"_s, qint64(getpid())}, {u"startTime"_s, start}});
    }
    void aMainProcessThatIsNotTheHostsParentVouchesForNothing()
    {
        QFETCH(QJsonValue, process);
        FakeBrowserHost host(path());
        // The hello is written out by hand so that the row can choose the process it claims.
        host.send({{u"op"_s, u"hello"_s}, {u"browser"_s, chromium}, {u"process"_s, process}});
        host.ready(true, true, u"p"_s);
        QTRY_COMPARE(m_bridge->link(chromium), Link::Reading);
        QCOMPARE(m_bridge->profiles().size(), 1);
        // The claim is dropped but the connection isn't: the profile is linked and readable, with
        // pid 0 for no known main process.
        QCOMPARE(m_bridge->profiles().first().pid, 0);
    }

    void scanTooBigToSendFails()
    {
        auto host = linked(chromium);
        Answer answer;
        // The domain alone is maxMessage characters long, so with the JSON around it the request
        // is certain to exceed that size.
        m_bridge->scan(linkOf(chromium), {QString(MessageFrames::maxMessage, u'a')}, u"r="_s, answer.done());
        QCOMPARE(answer.calls, 0);
        // Half the scan limit again: the size has to be noticed when sending, not by waiting for a
        // reply that can't come. The link survives, as the check below shows.
        QTRY_VERIFY_WITH_TIMEOUT(answer.scan, scanTimeoutMs / 2);
        QCOMPARE(answer.scan->outcome, Outcome::Failed);
        QCOMPARE(m_bridge->link(chromium), Link::Reading);
    }

    void peerOfAnotherUserIsRefused()
    {
        // Changing to another user id takes root, so the test is skipped for ordinary users.
        if (geteuid() != 0)
            QSKIP("needs root to act as another user");
        // Let the other user reach the socket, so that only the bridge's own
        // check stands in the way.
        for (QString folder = m_dir->filePath(u"app/com.quillstreak.inkfence"_s); folder.startsWith(m_dir->path());
             folder = QFileInfo(folder).path())
            chmod(QFile::encodeName(folder).constData(), 0755);
        // Connecting to a Unix socket needs write permission on its file, besides search
        // permission on the folders opened above.
        chmod(QFile::encodeName(path()).constData(), 0777);
        QSignalSpy changed(m_bridge.get(), &BrowserExtensions::linkChanged);

        const QByteArray socketPath = QFile::encodeName(path());
        // Both frames are built before the fork, so the child has little left to do but make
        // system calls. They would earn a Reading link if the sender were accepted.
        const QByteArray hello = *MessageFrames::frame(QJsonObject{{u"op"_s, u"hello"_s}, {u"browser"_s, chromium}},
                                                       MessageFrames::ByteOrder::BigEndian)
            + *MessageFrames::frame(
                QJsonObject{{u"op"_s, u"ready"_s}, {u"canRead"_s, true}, {u"privateWindows"_s, true}},
                MessageFrames::ByteOrder::BigEndian);
        const pid_t child = fork();
        // The group is changed before the user, because a process that has given up root may no
        // longer change its group. The child leaves through _exit() on each path, so it doesn't
        // run the exit handlers copied from the test.
        if (child == 0) {
            // Exit 0: connected, was heard out and then shut out.
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(3);
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            qstrncpy(addr.sun_path, socketPath.constData(), sizeof addr.sun_path);
            // The leading colons pick the system call; inside this class a plain connect would
            // find QObject::connect.
            if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
                _exit(4);
            (void)!::write(fd, hello.constData(), size_t(hello.size()));
            // If the bridge keeps the connection open, the read gives up after 5 seconds and the
            // child exits with 1 instead of hanging.
            timeval wait{5, 0};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            char byte;
            // A read of 0 is an orderly close. ECONNRESET also means shut out: it is what the
            // child gets when the bridge closes without having read everything.
            const ssize_t n = ::read(fd, &byte, 1);
            _exit(n == 0 || (n < 0 && errno == ECONNRESET) ? 0 : 1);
        }
        int status = 0;
        pid_t reaped = 0;
        // The bridge runs in this process, so a blocking waitpid() would stop it from answering
        // the child. WNOHANG polls while the loop turns. The first comparison matters since the
        // macro may evaluate the condition again, and a child already reaped can't be waited for
        // twice.
        QTRY_VERIFY_WITH_TIMEOUT(reaped == child || (reaped = waitpid(child, &status, WNOHANG)) == child, 10000);
        QVERIFY(WIFEXITED(status));
        // Other codes tell where it stopped: 3 for changing user, 4 for connecting, 1 for not
        // being shut out.
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(m_bridge->link(chromium), Link::None);
        // No signal at all: a link that appeared briefly and went away would pass the check above
        // but not this one.
        QCOMPARE(changed.count(), 0);
        // The same user still gets in.
        linked(chromium);
    }
};

// Runs on a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestBrowserBridge)
#include "tst_browserbridge.moc"
