/*
 * Sends the words-today request and the token's revocation through NetworkHttpClient to an
 * emulator process, and checks both what arrives there and which FetchOutcome comes back. fetch()
 * makes a blocking call of the asynchronous client. A test prepares the emulator with a token,
 * counts or a fault, fetches, and may then read the emulator's request log. One emulator serves
 * the whole run and init() resets it before each test function and data row, which the tests that
 * count logged requests rely on.
 */
#include "EmulatorProcess.h"
#include "HttpClient.h"
#include "service/NetworkHttpClient.h"

#include <QEventLoop>
#include <QJsonObject>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
// Lets QTest carry a FetchOutcome as a data column. It has to stand outside any namespace and
// before the first use of the type as a column.
Q_DECLARE_METATYPE(FetchOutcome)

// The words-today exchange over real HTTP against the emulator on loopback.
class TestExchangeEmulator : public QObject {
    Q_OBJECT

    std::unique_ptr<EmulatorProcess> m_emulator;
    NetworkHttpClient m_client;

    // Built on each call, since the emulator and its addresses exist only once initTestCase() has
    // run.
    FocusServer server() const { return FocusServer::emulator(m_emulator->functionsBase(), m_emulator->studio()); }

    // Sends one request and waits for its outcome. The 20000 ms guard below is longer than the
    // default 15000 ms request timeout, so the client's own timeout comes first and the guard only
    // ends a wait that got no answer at all. Keep timeoutMs below the guard.
    FetchOutcome fetch(const QString &token, bool includeMinutes, int timeoutMs = 15000)
    {
        HttpRequest request = FocusAPI::wordsTodayRequest(server(), token, u"20250114"_s, includeMinutes);
        request.timeoutMs = timeoutMs;
        std::optional<FetchOutcome> outcome;
        QEventLoop loop;
        m_client.send(request, [&](const HttpResult &result) {
            outcome = FocusAPI::outcome(result);
            loop.quit();
        });
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        // If the callback already ran inside send(), its quit() came before exec() and has no
        // effect; entering the loop then would wait for the guard timer.
        if (!outcome)
            loop.exec();
        return outcome.value_or(FetchOutcome(Fetch::Failed{u"test gave up waiting"_s}));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_emulator = std::make_unique<EmulatorProcess>();
        QVERIFY2(m_emulator->isReady(), qPrintable(m_emulator->errorString()));
    }
    void init() { QVERIFY(m_emulator->reset()); }

    void requestAsSent()
    {
        const QString token = m_emulator->newToken();
        QVERIFY(m_emulator->setCounts(QJsonObject{{u"words"_s, 10}}));
        // The outcome is dropped on purpose: this test looks at the request in the log.
        fetch(token, true);
        const QJsonArray log = m_emulator->requests();
        QCOMPARE(log.size(), 1);
        const QJsonObject r = log.first().toObject();
        QCOMPARE(r[u"method"_s].toString(), u"GET"_s);
        QCOMPARE(r[u"path"_s].toString(), m_emulator->functionsBase().path() + u"/focusWordsToday"_s);
        QCOMPARE(r[u"query"_s].toString(), u"day=20250114&minutes=1"_s);
        QCOMPARE(r[u"authorization"_s].toString(), u"Bearer "_s + token);
        const QJsonObject headers = r[u"headers"_s].toObject();
        QVERIFY2(headers[u"cache-control"_s].toString().contains(u"no-cache"_s)
                     || headers[u"pragma"_s].toString().contains(u"no-cache"_s),
                 "the request must not be answered from a cache");
    }

    void replies_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QJsonObject>("counts");
        QTest::addColumn<bool>("includeMinutes");
        QTest::addColumn<FetchOutcome>("expected");
        const QJsonObject none;
        // All rows share these counts. With minutes asked for, 22 comes through; without, the
        // expected value is nullopt although the emulator still holds 22.
        const QJsonObject counts{{u"words"_s, 640}, {u"netWords"_s, 600}, {u"minutes"_s, 22}};
        QTest::newRow("counts with minutes") << none << counts << true
                                             << FetchOutcome(Fetch::Words{{u"20250114"_s, 640, 600, 22}});
        QTest::newRow("counts without minutes") << none << counts << false
                                                << FetchOutcome(Fetch::Words{{u"20250114"_s, 640, 600, std::nullopt}});
        QTest::newRow("400") << QJsonObject{{u"status"_s, 400}} << counts << false << FetchOutcome(Fetch::BadDay{});
        QTest::newRow("401") << QJsonObject{{u"status"_s, 401}} << counts << false << FetchOutcome(Fetch::SignedOut{});
        // The blanks around 42 are part of the case: the header's value has to be read as 42 all
        // the same.
        QTest::newRow("429 with Retry-After") << QJsonObject{{u"status"_s, 429}, {u"retryAfter"_s, u" 42 "_s}} << counts
                                              << false << FetchOutcome(Fetch::TooSoon{42});
        // Without the header the wait falls back to 15.
        QTest::newRow("429 without Retry-After") << QJsonObject{{u"status"_s, 429}} << counts << false
                                                 << FetchOutcome(Fetch::TooSoon{15});
        QTest::newRow("500") << QJsonObject{{u"status"_s, 500}} << counts << false
                             << FetchOutcome(Fetch::Failed{u"Quillstreak answered 500."_s});
        QTest::newRow("unreadable 200") << QJsonObject{{u"status"_s, 200}, {u"body"_s, u"<html>oops"_s}} << counts
                                        << false
                                        << FetchOutcome(Fetch::Failed{u"Quillstreak sent a reply Inkfence couldn't read."_s});
    }
    void replies()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(QJsonObject, counts);
        QFETCH(bool, includeMinutes);
        QFETCH(FetchOutcome, expected);
        const QString token = m_emulator->newToken();
        QVERIFY(m_emulator->setCounts(counts));
        // An empty fault object stands for none, and the emulator then answers from the counts.
        if (!fault.isEmpty())
            QVERIFY(m_emulator->setFault(fault));
        QVERIFY(fetch(token, includeMinutes) == expected);
    }

    void unknownTokenIsSignedOut()
    {
        // newToken() never handed this token out, so the emulator doesn't know it; the outcome is
        // the same as for the 401 row above.
        QVERIFY(fetch(u"qsf_"_s + QString(43, u'x'), false) == FetchOutcome(Fetch::SignedOut{}));
    }

    void transportFailures_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<QString>("message"); // empty: the transport's own text
        // The client retries a dropped GET once by itself, so drop more than once.
        QTest::newRow("dropped connection") << QJsonObject{{u"drop"_s, true}, {u"times"_s, 5}} << 15000 << QString();
        // A 200 whose body never fully arrives is a broken exchange, not an
        // unreadable reply.
        QTest::newRow("200 cut off mid-body")
            << QJsonObject{{u"status"_s, 200}, {u"body"_s, uR"({"day":"20250114","words":640,"minutes":22})"_s},
                           {u"cutBody"_s, true}}
            << 15000 << QString();
        // The emulator holds its answer for 3000 ms and the client gives up after 300, so the
        // timeout comes first by a wide margin.
        QTest::newRow("timeout") << QJsonObject{{u"delayMs"_s, 3000}} << 300 << u"Quillstreak didn't answer in time."_s;
    }
    void transportFailures()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(int, timeoutMs);
        QFETCH(QString, message);
        const QString token = m_emulator->newToken();
        QVERIFY(m_emulator->setFault(fault));
        const FetchOutcome outcome = fetch(token, false, timeoutMs);
        // get_if gives null for any other outcome, so the check must come before failed is used.
        const auto *failed = std::get_if<Fetch::Failed>(&outcome);
        QVERIFY(failed);
        if (!message.isEmpty())
            QCOMPARE(failed->message, message);
        QVERIFY(!failed->message.isEmpty());
        // The text has to describe what really went wrong: neither the fixed messages for no reply
        // and for an unreadable one, nor Qt's wording for an aborted request, will do.
        for (const char *fixed : {FocusAPI::noReplyMessage, FocusAPI::unreadableMessage, "Operation canceled"})
            QVERIFY2(failed->message != QString::fromLatin1(fixed), qPrintable(failed->message));
        // The token is a credential and must not turn up in a failure text.
        QVERIFY(!failed->message.contains(token));
    }

    // A redirect must not carry the bearer token anywhere, not even back to
    // the service: it is answered like any other unexpected status.
    void redirectsAreNotFollowed_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("otherOrigin");
        QTest::newRow("302 to another origin") << 302 << true;
        QTest::newRow("307 to another origin") << 307 << true;
        QTest::newRow("301 on the same origin") << 301 << false;
    }
    void redirectsAreNotFollowed()
    {
        QFETCH(int, status);
        QFETCH(bool, otherOrigin);
        QTcpServer elsewhere;
        // No port is given, so the system picks a free one; serverPort() below is known only after
        // this.
        QVERIFY(elsewhere.listen(QHostAddress::LocalHost));
        int connections = 0;
        connect(&elsewhere, &QTcpServer::newConnection, this, [&] {
            ++connections;
            delete elsewhere.nextPendingConnection();
        });
        // The target on the same origin is the endpoint itself. Following it would show as a
        // second request in the emulator's log, while following one to another origin would show
        // as a connection to elsewhere, so both are checked at the end.
        const QString target = otherOrigin
            ? u"http://127.0.0.1:%1/collect"_s.arg(elsewhere.serverPort())
            : m_emulator->functionsBase().toString() + u"/focusWordsToday?day=20250114"_s;

        const QString token = m_emulator->newToken();
        QVERIFY(m_emulator->setCounts(QJsonObject{{u"words"_s, 10}}));
        QVERIFY(m_emulator->setFault(QJsonObject{{u"status"_s, status}, {u"location"_s, target}}));
        const FetchOutcome outcome = fetch(token, false);
        QVERIFY(outcome == FetchOutcome(Fetch::Failed{u"Quillstreak answered %1."_s.arg(status)}));
        // Lets a connection already waiting at elsewhere be counted before the comparison.
        QCoreApplication::processEvents();
        QCOMPARE(connections, 0);
        QCOMPARE(m_emulator->requests().size(), 1);
    }

    void revokeForgetsTheToken()
    {
        const QString token = m_emulator->newToken();
        QVERIFY(m_emulator->setCounts(QJsonObject{{u"words"_s, 1}}));
        // Shows that the token works first, so that SignedOut at the end can be put down to the
        // revocation.
        QVERIFY(std::holds_alternative<Fetch::Words>(fetch(token, false)));
        FocusAPI::revoke(server(), token, m_client);
        // revoke() hands back no result here, so the log is polled: the first entry is the fetch
        // above, the second the revocation.
        QTRY_VERIFY_WITH_TIMEOUT(m_emulator->requests().size() == 2, 10000);
        const QJsonObject r = m_emulator->requests().last().toObject();
        QCOMPARE(r[u"method"_s].toString(), u"POST"_s);
        QCOMPARE(r[u"authorization"_s].toString(), u"Bearer "_s + token);
        // The emulator, like real front ends, refuses a POST without a length.
        QCOMPARE(r[u"headers"_s].toObject()[u"content-length"_s].toString(), u"0"_s);
        QVERIFY(fetch(token, false) == FetchOutcome(Fetch::SignedOut{}));
    }
};

QTEST_GUILESS_MAIN(TestExchangeEmulator)
#include "tst_exchange_emulator.moc"
