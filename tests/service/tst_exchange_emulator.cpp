#include "EmulatorProcess.h"
#include "HttpClient.h"
#include "service/NetworkHttpClient.h"

#include <QEventLoop>
#include <QJsonObject>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
Q_DECLARE_METATYPE(FetchOutcome)

// The words-today exchange over real HTTP against the emulator on loopback.
class TestExchangeEmulator : public QObject {
    Q_OBJECT

    std::unique_ptr<EmulatorProcess> m_emulator;
    NetworkHttpClient m_client;

    FocusServer server() const { return FocusServer::emulator(m_emulator->functionsBase(), m_emulator->studio()); }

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
        const QJsonObject counts{{u"words"_s, 640}, {u"netWords"_s, 600}, {u"minutes"_s, 22}};
        QTest::newRow("counts with minutes") << none << counts << true
                                             << FetchOutcome(Fetch::Words{{u"20250114"_s, 640, 600, 22}});
        QTest::newRow("counts without minutes") << none << counts << false
                                                << FetchOutcome(Fetch::Words{{u"20250114"_s, 640, 600, std::nullopt}});
        QTest::newRow("400") << QJsonObject{{u"status"_s, 400}} << counts << false << FetchOutcome(Fetch::BadDay{});
        QTest::newRow("401") << QJsonObject{{u"status"_s, 401}} << counts << false << FetchOutcome(Fetch::SignedOut{});
        QTest::newRow("429 with Retry-After") << QJsonObject{{u"status"_s, 429}, {u"retryAfter"_s, u" 42 "_s}} << counts
                                              << false << FetchOutcome(Fetch::TooSoon{42});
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
        if (!fault.isEmpty())
            QVERIFY(m_emulator->setFault(fault));
        QVERIFY(fetch(token, includeMinutes) == expected);
    }

    void unknownTokenIsSignedOut()
    {
        QVERIFY(fetch(u"qsf_"_s + QString(43, u'x'), false) == FetchOutcome(Fetch::SignedOut{}));
    }

    void transportFailuresCarryTheTransportsText_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<int>("timeoutMs");
        // The client retries a dropped GET once by itself, so drop more than once.
        QTest::newRow("dropped connection") << QJsonObject{{u"drop"_s, true}, {u"times"_s, 5}} << 15000;
        QTest::newRow("timeout") << QJsonObject{{u"delayMs"_s, 3000}} << 300;
    }
    void transportFailuresCarryTheTransportsText()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(int, timeoutMs);
        const QString token = m_emulator->newToken();
        QVERIFY(m_emulator->setFault(fault));
        const FetchOutcome outcome = fetch(token, false, timeoutMs);
        const auto *failed = std::get_if<Fetch::Failed>(&outcome);
        QVERIFY(failed);
        QVERIFY(!failed->message.isEmpty());
        QVERIFY(failed->message != u"No reply from Quillstreak."_s);
        QVERIFY(!failed->message.contains(token));
    }

    void revokeForgetsTheToken()
    {
        const QString token = m_emulator->newToken();
        QVERIFY(m_emulator->setCounts(QJsonObject{{u"words"_s, 1}}));
        QVERIFY(std::holds_alternative<Fetch::Words>(fetch(token, false)));
        FocusAPI::revoke(server(), token, m_client);
        QTRY_VERIFY_WITH_TIMEOUT(m_emulator->requests().size() == 2, 10000);
        const QJsonObject r = m_emulator->requests().last().toObject();
        QCOMPARE(r[u"method"_s].toString(), u"POST"_s);
        QCOMPARE(r[u"authorization"_s].toString(), u"Bearer "_s + token);
        QVERIFY(fetch(token, false) == FetchOutcome(Fetch::SignedOut{}));
    }
};

QTEST_GUILESS_MAIN(TestExchangeEmulator)
#include "tst_exchange_emulator.moc"
