/*
 * Tests both sides of the talk with the writing service: the requests and addresses that are
 * built, and the replies, retry headers and sign-in callbacks that are read. A reply's status is
 * judged first; a body matters at 200 alone, and one that can't be read in full gives a single
 * fixed failure. Tokens must have one exact shape, and a callback must also match the server it is
 * checked against. The last tests cover the address of the blocked page and the two server
 * entries.
 */
#include "BlockRules.h"
#include "FocusAPI.h"
#include "ServiceConfig.h"

#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using Retry = std::optional<QString>;
// Both types are used as table columns, which store their values in a QVariant.
Q_DECLARE_METATYPE(FetchOutcome)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// 26 small letters, 10 capitals, 4 digits and the 3 characters "-_x" make 43. With the 4 of the
// prefix a good token has 47, and the body holds a sample of each kind of character allowed.
const QString body43 = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJ0123-_x"_s;
const QString prefix = QString::fromLatin1(ServiceConfig::tokenPrefix);
const QString goodToken = prefix + body43;

// Takes the shown count and the net count apart, since they differ when the net is negative.
// Minutes left out stay absent, which is not the same as 0.
FetchOutcome words(const char *day, Count w, Count net, std::optional<Count> minutes = std::nullopt)
{
    return Fetch::Words{WordsToday{QString::fromLatin1(day), w, net, minutes}};
}
// The one outcome shared by all replies with status 200 whose body can't be used.
const FetchOutcome unreadable = Fetch::Failed{u"Quillstreak sent a reply Inkfence couldn't read."_s};
} // namespace

class TestFocusAPI : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<Retry>("retryAfter");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<FetchOutcome>("outcome");
        QTest::newRow("counts") << 200 << Retry() << R"({"day":"20250114","words":640,"netWords":600,"minutes":22})"_ba
                                << words("20250114", 640, 600, 22);
        // With no "netWords" the net count takes the raw -5, while the shown count is raised to 0.
        QTest::newRow("negative words") << 200 << Retry() << R"({"day":"20250114","words":-5})"_ba
                                        << words("20250114", 0, -5);
        QTest::newRow("null minutes are absent") << 200 << Retry() << R"({"day":"d","words":1,"minutes":null})"_ba
                                                 << words("d", 1, 1);
        // Raised to 0 but still present, unlike the null above, which counts as no minutes at all.
        QTest::newRow("negative minutes") << 200 << Retry() << R"({"day":"d","words":1,"minutes":-3})"_ba
                                          << words("d", 1, 1, 0);
        // parse() isn't told which day was asked for, so it hands on the day in the reply and
        // leaves the comparison to its caller.
        QTest::newRow("other day kept") << 200 << Retry() << R"({"day":"20250113","words":9})"_ba
                                        << words("20250113", 9, 9);
        QTest::newRow("extra keys") << 200 << Retry() << R"({"day":"d","words":2,"streak":{"x":1}})"_ba
                                    << words("d", 2, 2);
        QTest::newRow("no words") << 200 << Retry() << R"({"day":"d"})"_ba << unreadable;
        QTest::newRow("no day") << 200 << Retry() << R"({"words":3})"_ba << unreadable;
        QTest::newRow("empty body") << 200 << Retry() << QByteArray() << unreadable;
        QTest::newRow("words as text") << 200 << Retry() << R"({"day":"d","words":"3"})"_ba << unreadable;
        QTest::newRow("fractional words") << 200 << Retry() << R"({"day":"d","words":3.5})"_ba << unreadable;
        // Past 2^53 a double no longer holds every whole number.
        QTest::newRow("words 2^53") << 200 << Retry() << R"({"day":"d","words":9007199254740992})"_ba
                                    << words("d", 9007199254740992, 9007199254740992);
        QTest::newRow("words 2^53 + 1") << 200 << Retry() << R"({"day":"d","words":9007199254740993})"_ba
                                        << unreadable;
        // The limit holds below zero too, and a bad net count fails the reply even though "words"
        // is fine.
        QTest::newRow("net words -2^53 - 1")
            << 200 << Retry() << R"({"day":"d","words":1,"netWords":-9007199254740993})"_ba << unreadable;
        // 1e19 is above the largest signed 64-bit number, about 9.22e18. It has to be refused
        // while still a double, as converting it would be undefined.
        QTest::newRow("words beyond 64 bits") << 200 << Retry() << R"({"day":"d","words":1e19})"_ba << unreadable;
        // An optional field of the wrong type fails the whole reply; just null or a missing key
        // means absent.
        QTest::newRow("minutes as text") << 200 << Retry() << R"({"day":"d","words":3,"minutes":"2"})"_ba << unreadable;
        QTest::newRow("array") << 200 << Retry() << "[1,2]"_ba << unreadable;
        // The empty body does no harm here, because the status settles the outcome before the body
        // is read.
        QTest::newRow("bad day") << 400 << Retry() << QByteArray() << FetchOutcome(Fetch::BadDay{});
        QTest::newRow("signed out") << 401 << Retry() << "{}"_ba << FetchOutcome(Fetch::SignedOut{});
        QTest::newRow("too soon") << 429 << Retry(u"30"_s) << QByteArray() << FetchOutcome(Fetch::TooSoon{30});
        // 204 belongs to the success codes, but without a body there are no counts, so it fails
        // like the others and the message names the code.
        for (int code : {204, 403, 404, 500})
            QTest::newRow(qPrintable(u"status %1"_s.arg(code)))
                << code << Retry() << QByteArray() << FetchOutcome(Fetch::Failed{u"Quillstreak answered %1."_s.arg(code)});
    }
    void parse()
    {
        QFETCH(int, status);
        QFETCH(Retry, retryAfter);
        QFETCH(QByteArray, body);
        QFETCH(FetchOutcome, outcome);
        QVERIFY(FocusAPI::parse(status, retryAfter, body) == outcome);
    }

    void retryAfter_data()
    {
        QTest::addColumn<Retry>("header");
        QTest::addColumn<double>("seconds");
        // Without a usable header the delay is 15 seconds, and the rows below with unreadable text
        // fall back to the same value.
        QTest::newRow("absent") << Retry() << 15.0;
        // Numbers below 1 are raised to 1, so a reply can't cause an immediate retry.
        QTest::newRow("zero") << Retry(u"0"_s) << 1.0;
        QTest::newRow("negative") << Retry(u"-4"_s) << 1.0;
        QTest::newRow("spaces and tabs") << Retry(u" \t30 "_s) << 30.0;
        QTest::newRow("fraction") << Retry(u"2.5"_s) << 2.5;
        // The header may also carry a date, but that form isn't interpreted and gets the fallback.
        QTest::newRow("HTTP date") << Retry(u"Wed, 21 Oct 2015 07:28:00 GMT"_s) << 15.0;
        QTest::newRow("trailing text") << Retry(u"30s"_s) << 15.0;
        // Blanks here are spaces and tabs alone. A general trim would also remove the line break
        // and wrongly give 30.
        QTest::newRow("line break is not blank") << Retry(u"30\n"_s) << 15.0;
        // Qt's number parsing accepts "inf", so the result needs its own check for being finite.
        QTest::newRow("infinity is no delay") << Retry(u"inf"_s) << 15.0;
        // A header that is present but empty is treated like one that is absent.
        QTest::newRow("empty") << Retry(QString()) << 15.0;
    }
    void retryAfter()
    {
        QFETCH(Retry, header);
        QFETCH(double, seconds);
        QCOMPARE(FocusAPI::retryDelay(header), seconds);
    }

    void wordsTodayRequest()
    {
        // The functions address is given in full, so the expected URLs below follow from it: the
        // endpoint name is added to its path.
        const FocusServer server = FocusServer::emulator(QUrl(u"http://127.0.0.1:5001/proj/region"_s));
        const HttpRequest plain = FocusAPI::wordsTodayRequest(server, goodToken, u"20250114"_s, false);
        QCOMPARE(plain.method, "GET"_ba);
        QCOMPARE(plain.url.toString(), u"http://127.0.0.1:5001/proj/region/focusWordsToday?day=20250114"_s);
        // Looked up in small letters here and with a capital below, so header names must be found
        // whatever their case.
        QCOMPARE(plain.header("authorization"), "Bearer " + goodToken.toUtf8());
        // The count changes during the day, so an answer from the cache could show an old one.
        QVERIFY(plain.ignoreCache);
        QCOMPARE(plain.timeoutMs, 15000);

        const HttpRequest withMinutes = FocusAPI::wordsTodayRequest(server, goodToken, u"20250114"_s, true);
        // The second query item appears only when minutes are asked for; the plain request above
        // has the day alone.
        QCOMPARE(withMinutes.url.query(), u"day=20250114&minutes=1"_s);

        const HttpRequest revoke = FocusAPI::revokeRequest(server, goodToken);
        QCOMPARE(revoke.method, "POST"_ba);
        QCOMPARE(revoke.url.toString(), u"http://127.0.0.1:5001/proj/region/focusRevokeToken"_s);
        QCOMPARE(revoke.header("Authorization"), "Bearer " + goodToken.toUtf8());
    }

    void signInURL_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("url");
        QTest::newRow("plain") << u"Mac"_s << u"http://localhost:3000/focus-auth?device=Mac"_s;
        // The accented letter becomes its two UTF-8 bytes, C3 AB, and a space becomes %20 rather
        // than a plus sign.
        QTest::newRow("spaces and accents") << u"Zoë's Laptop"_s
                                            << u"http://localhost:3000/focus-auth?device=Zo%C3%AB%27s%20Laptop"_s;
        // Left bare, "&" and "=" would split the name into further query items, and many form
        // decoders read "+" as a space.
        QTest::newRow("query characters") << u"a&b=c+d"_s << u"http://localhost:3000/focus-auth?device=a%26b%3Dc%2Bd"_s;
    }
    void signInURL()
    {
        QFETCH(QString, device);
        QFETCH(QString, url);
        const QUrl built = FocusAPI::signInURL(FocusServer::emulator(), device);
        // FullyEncoded shows the URL as it is sent; the default form would turn some escapes back
        // into readable characters. The next check decodes the item again and must get the device
        // name unchanged.
        QCOMPARE(built.toString(QUrl::FullyEncoded), url);
        QCOMPARE(QUrlQuery(built).queryItemValue(u"device"_s, QUrl::FullyDecoded), device);
    }

    void tokenShape_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("good") << goodToken << true;
        QTest::newRow("46 characters") << goodToken.chopped(1) << false;
        QTest::newRow("48 characters") << goodToken + u"a"_s << false;
        // One character is swapped and the length stays 47, so nothing but the check of the
        // characters can refuse it. The slash row does the same at the front of the body.
        QTest::newRow("plus sign") << prefix + body43.chopped(1) + u"+"_s << false;
        QTest::newRow("slash") << prefix + u"/"_s + body43.mid(1) << false;
        QTest::newRow("prefix in another case") << prefix.toUpper() + body43 << false;
        // Unicode counts this as a letter, so a general letter test would let it through; the
        // allowed letters are ASCII.
        QTest::newRow("non-ASCII letter") << prefix + body43.chopped(1) + u"\u00e9"_s << false;
        QTest::newRow("empty") << QString() << false;
    }
    void tokenShape()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(FocusAPI::isTokenShape(text), valid);
    }

    void callback_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<std::optional<QString>>("token");
        const std::optional<QString> none;
        // One character short, so its shape is wrong although its beginning is right.
        const QString bad = goodToken.chopped(1);
        QTest::newRow("plain") << u"quillstreak-focus://auth?token="_s + goodToken << std::optional(goodToken);
        // Scheme and host ignore case, as in any URL, but the item name doesn't: "Token" below is
        // not found.
        QTest::newRow("capitals") << u"QUILLSTREAK-FOCUS://AUTH?token="_s + goodToken << std::optional(goodToken);
        QTest::newRow("path, port and extra items ignored")
            << u"quillstreak-focus://auth:99/x?from=web&token="_s + goodToken + u"&x=1"_s << std::optional(goodToken);
        QTest::newRow("item named Token") << u"quillstreak-focus://auth?Token="_s + goodToken << none;
        // The first item named "token" decides. A good one after it isn't searched for, and an
        // empty first value ends the search the same way.
        QTest::newRow("first token malformed") << u"quillstreak-focus://auth?token="_s + bad + u"&token="_s + goodToken
                                               << none;
        QTest::newRow("empty value") << u"quillstreak-focus://auth?token=&token="_s + goodToken << none;
        // The token is good, but this scheme belongs to the emulator, and callback() checks
        // against the production server.
        QTest::newRow("development scheme") << u"quillstreak-focus-dev://auth?token="_s + goodToken << none;
        QTest::newRow("other host") << u"quillstreak-focus://settings?token="_s + goodToken << none;
        // Without the two slashes "auth" is parsed as the path and the host stays empty, so the
        // host check fails.
        QTest::newRow("no host") << u"quillstreak-focus:auth?token="_s + goodToken << none;
        QTest::newRow("no query") << u"quillstreak-focus://auth"_s << none;
        QTest::newRow("no scheme") << u"//auth?token="_s + goodToken << none;
    }
    void callback()
    {
        QFETCH(QString, url);
        QFETCH(std::optional<QString>, token);
        QCOMPARE(FocusAPI::tokenFromCallback(QUrl(url), FocusServer::production()), token);
    }

    void emulatorCallback()
    {
        // The counterpart of the development row above: the same scheme is accepted once the
        // emulator is the server checked against.
        const QUrl url(u"quillstreak-focus-dev://auth?token="_s + goodToken);
        QCOMPARE(FocusAPI::tokenFromCallback(url, FocusServer::emulator()), std::optional(goodToken));
    }

    void blockedPage_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("expected");
        // The prefixes are built here rather than in the test, because the rows use different
        // argument lists. Each ends in "site=" with nothing after it, ready for the blocked site
        // to be appended.
        const QUrl page = FocusAPI::blockedPage(FocusServer::emulator());
        const QUrl pageWithQuery(u"file:///opt/inkfence/blocked.html?old=1"_s);
        // Words are the default unit, so no "unit" item is written; for minutes it is.
        QTest::newRow("words") << FocusAPI::blockedPagePrefix(page, 120, 500, u"words"_s)
                               << u"http://localhost:3000/blocked.html?words=120&goal=500&site="_s;
        QTest::newRow("minutes unit, negatives raised")
            << FocusAPI::blockedPagePrefix(page, -3, 30, u"minutes"_s)
            << u"http://localhost:3000/blocked.html?words=0&goal=30&unit=minutes&site="_s;
        // The count of 600 is passed on uncapped although the goal is 500. The second goal travels
        // in its own three items, placed before "site".
        QTest::newRow("second goal in minutes")
            << FocusAPI::blockedPagePrefix(page, 600, 500, u"words"_s, SecondGoal{u"minutes"_s, 5, 20})
            << u"http://localhost:3000/blocked.html?words=600&goal=500&also=minutes&alsoDone=5&alsoGoal=20&site="_s;
        // The old query is replaced as a whole, so "old=1" is gone. For the second goal the unit
        // is written even when it is words.
        QTest::newRow("second goal in words, query replaced")
            << FocusAPI::blockedPagePrefix(pageWithQuery, 5, 20, u"minutes"_s, SecondGoal{u"words"_s, 600, 500})
            << u"file:///opt/inkfence/blocked.html?words=5&goal=20&unit=minutes&also=words&alsoDone=600&alsoGoal=500&site="_s;
        // The form with one number is for a sprint against the clock and sends the minutes alone,
        // with no goal.
        QTest::newRow("clock sprint") << FocusAPI::blockedPagePrefix(page, 12)
                                      << u"http://localhost:3000/blocked.html?minutes=12&site="_s;
        // Zero is raised to 1, so the page doesn't announce 0 minutes while it is still blocking.
        QTest::newRow("clock sprint at zero") << FocusAPI::blockedPagePrefix(page, 0)
                                              << u"http://localhost:3000/blocked.html?minutes=1&site="_s;
    }
    void blockedPage()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, expected);
        QCOMPARE(prefix, expected);
    }

    void serverTable()
    {
        const FocusServer p = FocusServer::production();
        const FocusServer e = FocusServer::emulator();
        QCOMPARE(p.rawValue(), u"production"_s);
        QCOMPARE(p.label(), u"Quillstreak"_s);
        QCOMPARE(p.callbackScheme(), u"quillstreak-focus"_s);
        QCOMPARE(p.functionsBase.scheme(), u"https"_s);
        // Ties two tables together: if the production studio host changes, the protected hosts
        // must change with it, or the site where people write could be blocked.
        QVERIFY(BlockRules::protectedHosts().contains(p.studio.host()));
        QCOMPARE(e.rawValue(), u"emulator"_s);
        QCOMPARE(e.label(), u"Local emulator"_s);
        QCOMPARE(e.callbackScheme(), u"quillstreak-focus-dev"_s);
        QCOMPARE(e.functionsBase.host(), u"127.0.0.1"_s);
        QCOMPARE(e.functionsBase.port(), 5001);
        QCOMPARE(e.studio.port(), 3000);
    }
};

QTEST_APPLESS_MAIN(TestFocusAPI)
#include "tst_focusapi.moc"
