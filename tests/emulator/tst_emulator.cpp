/*
 * Starts one emulator process for the whole run and checks it through HTTP requests, comparing
 * statuses, headers and JSON bodies. initTestCase() launches the process and init() resets it
 * before each test and data row, so tokens, counts, faults and the request log do not leak from
 * one to the next. Tests set up state through the EmulatorProcess helpers, then read it back
 * mostly through wordsToday() for the functions address and studio() for the web pages. Two tests
 * step outside this: one starts a second process to stop it, and one writes its request to a raw
 * socket.
 */
#include "EmulatorProcess.h"

#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

#include <memory>

using namespace Qt::StringLiterals;

using Reply = EmulatorProcess::Reply;
using Headers = QList<QPair<QByteArray, QByteArray>>;

namespace {

// A fixed date rather than the clock's. The emulator reports its counts under whichever day is
// asked for, so the tests give the same result on any date.
const QString today = u"20250114"_s;

// The scheme and the single space are part of the header value; the refusal rows show that a valid
// token without them gets 401.
QByteArray bearer(const QString &token)
{
    return "Bearer " + token.toUtf8();
}

} // namespace

// Runs the real emulator binary and talks to it over loopback, as the app will.
class TestEmulator : public QObject {
    Q_OBJECT

    std::unique_ptr<EmulatorProcess> m_emu;

    // Strict mode takes the query as already percent-encoded and does not repair it, so callers
    // must encode special characters themselves. The log test relies on this to compare the query
    // character for character.
    QUrl wordsTodayUrl(const QString &query) const
    {
        QUrl url = m_emu->function(u"focusWordsToday"_s);
        url.setQuery(query, QUrl::StrictMode);
        return url;
    }

    // Sends a GET with the token in the Authorization header. A caller that passes its own query
    // replaces the default whole, so it has to include the day again or the answer is 400.
    Reply wordsToday(const QString &token, const QString &query = u"day="_s + today) const
    {
        return EmulatorProcess::exchange("GET", wordsTodayUrl(query), {}, {{"Authorization", bearer(token)}});
    }

    // Replaces the path of the studio address, so `path` has to start with a slash. An empty query
    // is left off, which keeps a bare "?" out of the URL.
    Reply studio(const QByteArray &method, const QString &path, const QString &query = {},
                 const QByteArray &body = {}) const
    {
        QUrl url = m_emu->studio();
        url.setPath(path);
        if (!query.isEmpty())
            url.setQuery(query, QUrl::StrictMode);
        return EmulatorProcess::exchange(method, url, body);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_emu = std::make_unique<EmulatorProcess>();
        // When this check fails, Qt Test runs none of the test functions, which is why the others
        // use m_emu without testing it first.
        QVERIFY2(m_emu->isReady(), qPrintable(m_emu->errorString()));
    }

    // Qt Test calls this before each data row too, not just once per function. A fault with uses
    // left over from one row therefore cannot answer the requests of the next.
    void init() { QVERIFY(m_emu->reset()); }

    void readyLineAddressesServe()
    {
        QCOMPARE(m_emu->functionsBase().host(), u"127.0.0.1"_s);
        QCOMPARE(m_emu->functionsBase().path(), u"/quillstreak-dev/us-central1"_s);
        QCOMPARE(m_emu->studio().host(), u"localhost"_s);

        // Reading the addresses is not enough: one request to each shows that something listens
        // there.
        QCOMPARE(wordsToday(m_emu->newToken()).status, 200);
        const Reply page = studio("GET", u"/"_s);
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.contains("<textarea"));
    }

    void stopsCleanlyOnTerminate()
    {
        // A process of its own, because stopping the shared one would fail the tests that run
        // after this.
        EmulatorProcess other;
        QVERIFY2(other.isReady(), qPrintable(other.errorString()));
        QVERIFY(other.stop());
    }

    void wordsTodayRefusals_data()
    {
        // "TOKEN" stands for a freshly issued, valid token; the last row shows
        // the others fail for the reason named, not for some other.
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("status");

        const QString day = u"day="_s + today;
        QTest::newRow("no Authorization") << QByteArray() << day << 401;
        // The text has the form of an issued token, the prefix and 43 characters, so it is refused
        // for being unknown and not for its shape.
        QTest::newRow("unknown token") << bearer(u"qsf_"_s + QString(43, u'A')) << day << 401;
        // The placeholder is swapped for a valid token here as well, so the missing scheme is the
        // only thing wrong.
        QTest::newRow("token without Bearer") << QByteArray("TOKEN") << day << 401;
        QTest::newRow("Basic scheme") << QByteArray("Basic TOKEN") << day << 401;
        QTest::newRow("day too short") << QByteArray("Bearer TOKEN") << u"day=2025011"_s << 400;
        QTest::newRow("day too long") << QByteArray("Bearer TOKEN") << u"day=202501140"_s << 400;
        QTest::newRow("day with dashes") << QByteArray("Bearer TOKEN") << u"day=2025-01-14"_s << 400;
        // The fifth character is the letter O, not a zero. The text still has eight characters, so
        // a check of the length alone would accept it.
        QTest::newRow("day with a letter") << QByteArray("Bearer TOKEN") << u"day=2025O114"_s << 400;
        // These are the eight digits of 20250114 in another script. A digit test that accepts any
        // Unicode digit would let them through; only ASCII 0 to 9 may pass.
        QTest::newRow("day in Arabic-Indic digits")
            << QByteArray("Bearer TOKEN")
            << u"day="_s + QString::fromLatin1(QUrl::toPercentEncoding(u"\u0662\u0660\u0662\u0665\u0660\u0661\u0661\u0664"_s))
            << 400;
        QTest::newRow("day missing") << QByteArray("Bearer TOKEN") << u"minutes=1"_s << 400;
        QTest::newRow("all good") << QByteArray("Bearer TOKEN") << day << 200;
    }

    void wordsTodayRefusals()
    {
        QFETCH(QByteArray, authorization);
        QFETCH(QString, query);
        QFETCH(int, status);

        // A token is issued for each row, even one that does not use it. Rows without the
        // placeholder pass through unchanged.
        authorization.replace("TOKEN", m_emu->newToken().toUtf8());
        Headers headers;
        // An empty value means the header is not sent at all, which is a different request from
        // one with an empty Authorization header.
        if (!authorization.isEmpty())
            headers.append({"Authorization", authorization});
        QCOMPARE(EmulatorProcess::exchange("GET", wordsTodayUrl(query), {}, headers).status, status);
    }

    void wordsTodayReportsExactlyTheFiguresSet_data()
    {
        QTest::addColumn<QJsonObject>("counts");
        QTest::addColumn<bool>("askMinutes");
        QTest::addColumn<QJsonObject>("expected");

        // netWords is negative on purpose: a day's net figure can fall below zero and has to be
        // reported as it is, not raised to 0.
        const QJsonObject all{{u"words"_s, 120}, {u"netWords"_s, -5}, {u"minutes"_s, 30}};
        QTest::newRow("nothing set") << QJsonObject() << true << QJsonObject();
        QTest::newRow("words only") << QJsonObject{{u"words"_s, 120}} << false << QJsonObject{{u"words"_s, 120}};
        QTest::newRow("all, minutes asked") << all << true << all;
        QTest::newRow("all, minutes not asked")
            << all << false << QJsonObject{{u"words"_s, 120}, {u"netWords"_s, -5}};
        QTest::newRow("minutes asked but not set") << QJsonObject{{u"words"_s, 7}} << true << QJsonObject{{u"words"_s, 7}};
        // Null is accepted as input and has the same effect as leaving the key out: the reply has
        // no "minutes" at all, rather than a null or a 0.
        QTest::newRow("null leaves a figure unset")
            << QJsonObject{{u"words"_s, 7}, {u"minutes"_s, QJsonValue::Null}} << true << QJsonObject{{u"words"_s, 7}};
    }

    void wordsTodayReportsExactlyTheFiguresSet()
    {
        QFETCH(QJsonObject, counts);
        QFETCH(bool, askMinutes);
        QFETCH(QJsonObject, expected);

        QVERIFY(m_emu->setCounts(counts));
        // A leap day, different from the default, so the reply has to echo the day asked for.
        const QString day = u"20240229"_s;
        const Reply reply = wordsToday(m_emu->newToken(), u"day="_s + day + (askMinutes ? u"&minutes=1"_s : u""_s));
        QCOMPARE(reply.status, 200);
        // The day is part of each good reply, so the rows leave it out and it is added here. With
        // nothing set, the whole reply is {"day":"20240229"}.
        expected.insert(u"day"_s, day);
        // Comparing the whole object also catches a key too many, such as minutes that were set
        // but not asked for.
        QCOMPARE(reply.json(), expected);
    }

    void revokedTokenIsRefused()
    {
        const QString revoked = m_emu->newToken();
        // The second token shows that revoking withdraws one token and not the others.
        const QString kept = m_emu->newToken();
        const QUrl revoke = m_emu->function(u"focusRevokeToken"_s);

        const Reply first = EmulatorProcess::exchange("POST", revoke, {}, {{"Authorization", bearer(revoked)}});
        QCOMPARE(first.status, 200);
        QCOMPARE(first.json(), QJsonObject());
        QCOMPARE(wordsToday(revoked).status, 401);
        // The revoke call needs a valid token itself, so repeating it with the same token is
        // refused instead of succeeding again.
        QCOMPARE(EmulatorProcess::exchange("POST", revoke, {}, {{"Authorization", bearer(revoked)}}).status, 401);
        QCOMPARE(wordsToday(kept).status, 200);
    }

    // Real front ends answer a POST that does not say its length with 411;
    // the emulator must be as strict, or a client that omits it passes here.
    void postNeedsALength_data()
    {
        QTest::addColumn<QByteArray>("lengthHeader");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("revoked");
        QTest::newRow("no length") << QByteArray() << 411 << false;
        QTest::newRow("length 0") << QByteArray("Content-Length: 0\r\n") << 200 << true;
    }
    void postNeedsALength()
    {
        QFETCH(QByteArray, lengthHeader);
        QFETCH(int, status);
        QFETCH(bool, revoked);
        const QString token = m_emu->newToken();
        const QUrl url = m_emu->function(u"focusRevokeToken"_s);
        // The request is written by hand so that the test decides whether a Content-Length line is
        // in it; an HTTP client may add one by itself.
        QTcpSocket socket;
        socket.connectToHost(url.host(), quint16(url.port()));
        QVERIFY(socket.waitForConnected(5000));
        // lengthHeader brings its own line ending, so when it is empty the header block stays well
        // formed, with no blank line in the middle that would end it early.
        socket.write("POST " + url.path(QUrl::FullyEncoded).toLatin1() + " HTTP/1.1\r\nHost: " + url.authority().toLatin1()
                     + "\r\nAuthorization: " + bearer(token) + "\r\n" + lengthHeader + "Connection: close\r\n\r\n");
        QByteArray answer;
        // The loop ends when the server closes the connection, as "Connection: close" asks, or
        // after five seconds of silence. One read might return only part of the answer.
        while (socket.waitForReadyRead(5000))
            answer += socket.readAll();
        QVERIFY2(answer.startsWith("HTTP/1.1 " + QByteArray::number(status) + ' '), answer.constData());
        // A request refused with 411 must have no effect: the token still works. With the length
        // given, the token is gone and the same query gets 401.
        QCOMPARE(wordsToday(token).status, revoked ? 401 : 200);
    }

    void faultIsServedItsTimesThenNormalAnswersReturn_data()
    {
        // A null body means the normal answer's body, not checked here.
        QTest::addColumn<QJsonObject>("fault");
        // Kept apart from the fault object because that may leave "times" out; the 429 row does,
        // and expects a single faulty answer.
        QTest::addColumn<int>("times");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("retryAfter");
        QTest::addColumn<QByteArray>("body");

        QTest::newRow("503 twice, with Retry-After")
            << QJsonObject{{u"status"_s, 503}, {u"retryAfter"_s, u"7"_s}, {u"body"_s, u"down"_s}, {u"times"_s, 2}}
            << 2 << 503 << QByteArray("7") << QByteArray("down");
        // QByteArray("") is empty but not null, so this row does check that the body is empty,
        // whereas QByteArray() skips the check.
        QTest::newRow("429 once by default")
            << QJsonObject{{u"status"_s, 429}, {u"retryAfter"_s, u"30"_s}} << 1 << 429 << QByteArray("30")
            << QByteArray("");
        QTest::newRow("unusual status, raw body")
            << QJsonObject{{u"status"_s, 299}, {u"body"_s, u"{not json"_s}} << 1 << 299 << QByteArray()
            << QByteArray("{not json");
        // The test expects the 302 itself, so the exchange has to hand back the redirect without
        // following it.
        QTest::newRow("redirect with its location")
            << QJsonObject{{u"status"_s, 302}, {u"location"_s, u"http://127.0.0.1:9/elsewhere"_s}} << 1 << 302
            << QByteArray() << QByteArray();
        QTest::newRow("delay alone keeps the normal answer")
            << QJsonObject{{u"delayMs"_s, 50}, {u"times"_s, 2}} << 2 << 200 << QByteArray() << QByteArray();
    }

    void faultIsServedItsTimesThenNormalAnswersReturn()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(int, times);
        QFETCH(int, status);
        QFETCH(QByteArray, retryAfter);
        QFETCH(QByteArray, body);

        const QString token = m_emu->newToken();
        // The 5 marks the normal answer, so the last request can tell it from one made up by the
        // fault.
        QVERIFY(m_emu->setCounts({{u"words"_s, 5}}));
        QVERIFY(m_emu->setFault(fault));
        for (int i = 0; i < times; ++i) {
            const Reply reply = wordsToday(token);
            QCOMPARE(reply.status, status);
            QCOMPARE(reply.header("Retry-After"), retryAfter);
            // For a fault without a location this is an empty text, so the row also checks that
            // the header is absent or empty.
            QCOMPARE(reply.header("Location"), fault.value(u"location"_s).toString().toUtf8());
            if (!body.isNull())
                QCOMPARE(reply.body, body);
        }
        // One request more than the fault covers: with times at 2, this is the third, and it has
        // to be normal again.
        const Reply after = wordsToday(token);
        QCOMPARE(after.status, 200);
        QCOMPARE(after.json().value(u"words"_s).toInt(), 5);
    }

    void droppedRequestGetsNoAnswer()
    {
        // Qt resends a request whose connection closed before any answer, a
        // few times over, so every attempt is dropped here.
        const QString token = m_emu->newToken();
        // Ten is meant to outlast the resends within one exchange; if the fault ran out earlier, a
        // resend would get a normal answer.
        QVERIFY(m_emu->setFault({{u"drop"_s, true}, {u"times"_s, 10}}));
        const Reply dropped = wordsToday(token);
        QVERIFY(dropped.error != QNetworkReply::NoError);
        // Status 0 stands for no HTTP answer at all, as opposed to an error status sent by the
        // server.
        QCOMPARE(dropped.status, 0);
    }

    void cutOffReplyBreaksTheExchange()
    {
        const QString token = m_emu->newToken();
        // No "times" is given, so the fault covers one request and the last check gets a normal
        // answer.
        QVERIFY(m_emu->setFault({{u"status"_s, 200}, {u"body"_s, uR"({"day":"20250114","words":5})"_s},
                                 {u"cutBody"_s, true}}));
        const Reply cut = wordsToday(token);
        QCOMPARE(cut.error, QNetworkReply::RemoteHostClosedError);
        // The full body is 28 bytes long, so fewer means it arrived incomplete, even though the
        // status sent was 200.
        QVERIFY(cut.body.size() < 28);
        QCOMPARE(wordsToday(token).status, 200);
    }

    void requestLogKeepsQueryOrderAndAuthorization()
    {
        // The keys are in no sorted order and one value holds %20, so a log that parsed and
        // rebuilt the query, or decoded it, would not match.
        const QString query = u"zeta=1&day=20250114&alpha=a%20b&minutes=1"_s;
        const QByteArray authorization = "Bearer qsf_not-issued";
        QCOMPARE(EmulatorProcess::exchange("GET", wordsTodayUrl(query), {}, {{"Authorization", authorization}}).status,
                 401);
        QVERIFY(m_emu->setCounts({{u"words"_s, 1}})); // admin calls stay out of the log
        // Sent without an Authorization header, to see how the log records its absence. The answer
        // does not matter here.
        EmulatorProcess::exchange("POST", m_emu->function(u"focusRevokeToken"_s), "");

        const QJsonArray log = m_emu->requests();
        // The refused GET is logged as well, and the entries are in order of arrival.
        QCOMPARE(log.size(), 2);
        const QJsonObject get = log.at(0).toObject();
        QCOMPARE(get.value(u"method"_s).toString(), u"GET"_s);
        QCOMPARE(get.value(u"path"_s).toString(), u"/quillstreak-dev/us-central1/focusWordsToday"_s);
        QCOMPARE(get.value(u"query"_s).toString(), query);
        QCOMPARE(get.value(u"authorization"_s).toString(), QString::fromLatin1(authorization));
        // The header appears a second time among the headers, under its name in lower case.
        QCOMPARE(get.value(u"headers"_s).toObject().value(u"authorization"_s).toString(),
                 QString::fromLatin1(authorization));
        const QJsonObject post = log.at(1).toObject();
        QCOMPARE(post.value(u"method"_s).toString(), u"POST"_s);
        QCOMPARE(post.value(u"path"_s).toString(), u"/quillstreak-dev/us-central1/focusRevokeToken"_s);
        // The key has to be there with a null value. A missing key reads as undefined, for which
        // isNull() is false.
        QVERIFY(post.value(u"authorization"_s).isNull());
    }

    void resetForgetsTokensCountsFaultsAndLog()
    {
        const QString token = m_emu->newToken();
        QVERIFY(m_emu->setCounts({{u"words"_s, 9}}));
        // Five uses, of which the next request takes one. The four that remain would answer the
        // later requests with 500 if the reset kept them.
        QVERIFY(m_emu->setFault({{u"status"_s, 500}, {u"times"_s, 5}}));
        QCOMPARE(wordsToday(token).status, 500);

        QVERIFY(m_emu->reset());
        // Read before any further request, since the next wordsToday() is logged again.
        QCOMPARE(m_emu->requests(), QJsonArray());
        QCOMPARE(wordsToday(token).status, 401);
        const Reply fresh = wordsToday(m_emu->newToken());
        QCOMPARE(fresh.status, 200);
        // Only the day is left: counts go back to unset, not to 0.
        QCOMPARE(fresh.json(), QJsonObject({{u"day"_s, today}}));
    }

    void badAdminInputIsRefusedAndChangesNothing_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QByteArray>("body");

        QTest::newRow("counts: not JSON") << u"counts"_s << QByteArray("words=3");
        QTest::newRow("counts: an array") << u"counts"_s << QByteArray("[1,2]");
        QTest::newRow("counts: number as text") << u"counts"_s << QByteArray("{\"words\":\"12\"}");
        QTest::newRow("counts: fraction") << u"counts"_s << QByteArray("{\"words\":1.5}");
        QTest::newRow("counts: misspelt key") << u"counts"_s << QByteArray("{\"word\":3}");
        QTest::newRow("fault: nothing to do") << u"fault"_s << QByteArray("{}");
        QTest::newRow("fault: status out of range") << u"fault"_s << QByteArray("{\"status\":42}");
        QTest::newRow("fault: zero times") << u"fault"_s << QByteArray("{\"status\":503,\"times\":0}");
        QTest::newRow("fault: drop not a bool") << u"fault"_s << QByteArray("{\"drop\":\"yes\"}");
        QTest::newRow("fault: body without status") << u"fault"_s << QByteArray("{\"body\":\"x\"}");
        // The delay is valid by itself, so the row cannot be refused for having nothing to do; the
        // location without a status is the only fault in it.
        QTest::newRow("fault: location without status") << u"fault"_s << QByteArray("{\"location\":\"/x\",\"delayMs\":1}");
        QTest::newRow("fault: cutBody not a bool") << u"fault"_s << QByteArray("{\"status\":200,\"cutBody\":1}");
        // The JSON escapes decode to a real line break. Copied into the response, it would end the
        // Retry-After header and start another one.
        QTest::newRow("fault: header split")
            << u"fault"_s << QByteArray("{\"status\":503,\"retryAfter\":\"1\\r\\nX-Injected: 1\"}");
    }

    void badAdminInputIsRefusedAndChangesNothing()
    {
        QFETCH(QString, endpoint);
        QFETCH(QByteArray, body);

        const QString token = m_emu->newToken();
        // Known state set beforehand: a count changed by the refused input would show as something
        // other than 9, and a fault armed by it as a wrong status or a missing answer.
        QVERIFY(m_emu->setCounts({{u"words"_s, 9}}));
        // The admin endpoints share host and port with the functions, so only the path is
        // replaced.
        QUrl url = m_emu->functionsBase();
        url.setPath(u"/admin/"_s + endpoint);
        const Reply refused = EmulatorProcess::exchange("POST", url, body);
        QCOMPARE(refused.status, 400);
        // A refusal has to say something; white space alone does not count.
        QVERIFY(!refused.body.trimmed().isEmpty());

        const Reply after = wordsToday(token);
        QCOMPARE(after.status, 200);
        QCOMPARE(after.json().value(u"words"_s).toInt(), 9);
    }

    void studioPagesShowQueryTextEscaped_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key");
        // The other parameters sent with the one under test; empty when the page is asked with
        // that one alone.
        QTest::addColumn<QString>("rest");

        QTest::newRow("blocked: site") << u"/blocked.html"_s << u"site"_s << u"words=1&goal=5"_s;
        QTest::newRow("blocked: words") << u"/blocked.html"_s << u"words"_s << u"goal=5&site=example.com"_s;
        QTest::newRow("blocked: second goal")
            << u"/blocked.html"_s << u"alsoGoal"_s << u"words=1&goal=5&also=minutes&alsoDone=2&site=example.com"_s;
        QTest::newRow("blocked: minutes left") << u"/blocked.html"_s << u"minutes"_s << u"site=example.com"_s;
        QTest::newRow("sign-in: device") << u"/focus-auth"_s << u"device"_s << QString();
    }

    void studioPagesShowQueryTextEscaped()
    {
        QFETCH(QString, path);
        QFETCH(QString, key);
        QFETCH(QString, rest);

        // The leading quote and bracket would close an attribute value and its tag, so the text is
        // a test both inside attributes and between tags.
        const QString payload = u"\"><script>alert(1)</script>"_s;
        QString query = key + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(payload));
        if (!rest.isEmpty())
            query += u'&' + rest;
        const Reply page = studio("GET", path, query);
        QCOMPARE(page.status, 200);
        // This looks for any script element, so the check also fails if one of these pages gets a
        // script of its own.
        QVERIFY(!page.body.contains("<script"));
        QVERIFY(page.body.contains("&lt;script&gt;alert(1)&lt;/script&gt;"));
    }

    void signInConnectRedirectsWithAToken()
    {
        const Reply page = studio("GET", u"/focus-auth"_s, u"device=Studio%20Mac"_s);
        QCOMPARE(page.status, 200);
        // The %20 of the query has to be shown decoded, as a space.
        QVERIFY(page.body.contains("Studio Mac"));
        QVERIFY(page.body.contains("action=\"/focus-auth/connect\""));

        const Reply connect = studio("POST", u"/focus-auth/connect"_s);
        QCOMPARE(connect.status, 302);
        const QByteArray location = connect.header("Location");
        const QUrl callback(QString::fromLatin1(location));
        QCOMPARE(callback.scheme(), u"quillstreak-focus-dev"_s);
        QCOMPARE(callback.host(), u"auth"_s);
        // The token travels in the query of the callback address, which uses the app's own scheme
        // instead of http.
        const QString token = QUrlQuery(callback).queryItemValue(u"token"_s);
        static const QRegularExpression shape(u"^qsf_[A-Za-z0-9_-]{43}$"_s);
        QVERIFY2(shape.match(token).hasMatch(), qPrintable(token));
        QVERIFY(connect.body.contains(location)); // the fallback link
        // The right shape is not enough: the token has to be accepted by the functions address, so
        // both sides share the issued tokens.
        QCOMPARE(wordsToday(token).status, 200);

        const Reply again = studio("POST", u"/focus-auth/connect"_s);
        // Each connect issues a new token, so the address differs from the first one.
        QVERIFY(again.header("Location") != location);
    }

    void writingPageProgressAddsToToday()
    {
        QVERIFY(m_emu->setCounts({{u"words"_s, 100}}));
        const QByteArray change = "{\"words\":5,\"netWords\":4,\"minutes\":2}";
        QCOMPARE(studio("POST", u"/api/progress"_s, {}, change).status, 200);
        QCOMPARE(studio("POST", u"/api/progress"_s, {}, change).status, 200);
        // The refused change must add nothing; if -1 were applied, the total below would be 109.
        QCOMPARE(studio("POST", u"/api/progress"_s, {}, "{\"words\":-1}").status, 400);

        const Reply reply = wordsToday(m_emu->newToken(), u"day="_s + today + u"&minutes=1"_s);
        // Words start at 100 and gain 5 twice, giving 110. Net words and minutes were never set,
        // so they count from 0: 4 + 4 = 8 and 2 + 2 = 4.
        const QJsonObject expected{{u"day"_s, today}, {u"words"_s, 110}, {u"netWords"_s, 8}, {u"minutes"_s, 4}};
        QCOMPARE(reply.json(), expected);
    }
};

// Networking needs an application object and its event loop, but no window system.
QTEST_GUILESS_MAIN(TestEmulator)
#include "tst_emulator.moc"
